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
    const std::unique_ptr<QStyle> own(QStyleFactory::create(QStringLiteral("Fusion")));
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
    // What the player sees: the button as drawn, against the same button drawn with the base
    // style's own icon and with none. An icon's pixels at one size depend on the sizes it was
    // drawn at before (Qt 6.8 renders Fusion's arrows at the size they are drawn), so they are
    // compared as the button draws them.
    const QIcon styles = own->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton, nullptr, bar);
    QVERIFY(!pixelsOf(styles).isNull());
    const QImage drawn = overflow->grab().toImage();
    overflow->setIcon(styles);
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
