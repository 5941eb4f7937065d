// The application style that loads the menu bar's overflow icon only when it is drawn.

#include "GameStyle.h"

#include <QApplication>
#include <QImage>
#include <QMenuBar>
#include <QObject>
#include <QStyleFactory>
#include <QTest>
#include <QToolButton>

#include <memory>

using tapspire::GameStyle;

namespace {

QImage pixelsOf(const QIcon& icon)
{
    return icon.pixmap(QSize(16, 16)).toImage().convertToFormat(QImage::Format_ARGB32);
}

} // namespace

class DeferredIconStyleTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QApplication::setStyle(new GameStyle); }

    void aMenuBarOutOfRoomShowsTheStylesOverflowIcon();
    void otherIconsAreTheStylesOwn_data();
    void otherIconsAreTheStylesOwn();
};

void DeferredIconStyleTest::aMenuBarOutOfRoomShowsTheStylesOverflowIcon()
{
    QWidget window;
    auto* bar = new QMenuBar(&window);
    for (int i = 0; i < 12; ++i)
        bar->addMenu(QStringLiteral("Menu %1").arg(i));
    bar->setFixedWidth(120);
    window.resize(120, 80);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    auto* overflow = bar->findChild<QToolButton*>(QStringLiteral("qt_menubar_ext_button"));
    QVERIFY(overflow);
    QTRY_VERIFY(overflow->isVisible());
    const std::unique_ptr<QStyle> own(QStyleFactory::create(QStringLiteral("Fusion")));
    const QImage expected = pixelsOf(own->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton));
    QVERIFY(!expected.isNull());
    QCOMPARE(pixelsOf(overflow->icon()), expected);

    // What the player sees: the button as drawn, beside the same button drawn with the style's
    // own icon and with none.
    const QImage drawn = overflow->grab().toImage();
    overflow->setIcon(own->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton));
    const QImage drawnWithOwnIcon = overflow->grab().toImage();
    overflow->setIcon(QIcon());
    const QImage drawnWithNoIcon = overflow->grab().toImage();
    QVERIFY2(drawnWithOwnIcon != drawnWithNoIcon, "the icon cannot be told apart on the button");
    QCOMPARE(drawn, drawnWithOwnIcon);
}

void DeferredIconStyleTest::otherIconsAreTheStylesOwn_data()
{
    QTest::addColumn<QStyle::StandardPixmap>("icon");
    QTest::newRow("message box information") << QStyle::SP_MessageBoxInformation;
    QTest::newRow("title bar close") << QStyle::SP_TitleBarCloseButton;
    QTest::newRow("arrow right") << QStyle::SP_ArrowRight;
}

void DeferredIconStyleTest::otherIconsAreTheStylesOwn()
{
    QFETCH(QStyle::StandardPixmap, icon);
    const std::unique_ptr<QStyle> own(QStyleFactory::create(QStringLiteral("Fusion")));
    QCOMPARE(pixelsOf(QApplication::style()->standardIcon(icon)), pixelsOf(own->standardIcon(icon)));
}

QTEST_MAIN(DeferredIconStyleTest)
#include "deferred_icon_style_test.moc"
