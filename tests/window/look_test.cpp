// How the window looks before and during play: layout, window hints, fonts, colours, menu.

#include "window_test_support.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QStringList>
#include <QWindow>

using tapspire::LabelId;
using tapspire::windowtest::PlayedForm;

namespace {

// The layout is given in twips, 1440 to the inch. Qt lays a window out in device-independent
// pixels of 1/96 inch, which it scales for the screen, so every size below holds at any scale.
constexpr int kTwipsPerInch = 1440;
// At 1440 twips and 96 pixels to the inch, one pixel is 15 twips; the client area of 4800 by 2400
// twips is 320 by 160 pixels.
constexpr int kPixelsPerInch = 96;

// A box in twips, its fields in the order of QRect's constructor; the label boxes are relative to
// the client area.
struct Twips {
    int left;
    int top;
    int width;
    int height;
};

// The client area and the labels, from the window's layout.
constexpr Twips kClientArea{0, 0, 4800, 2400};
// In pixels: left 24, top 8, 161 wide, 33 high.
constexpr Twips kScoreLine{360, 120, 2415, 495};
// In pixels: left 208, top 8, 83 wide, 29 high. The box ends at 291 of 320, so a wide feedback has
// some room to its right.
constexpr Twips kFeedback{3120, 120, 1245, 435};
// In pixels: left 24, top 56, 273 wide, 33 high. The typed line has the same size, with its top at
// 104.
constexpr Twips kPrompt{360, 840, 4095, 495};
constexpr Twips kTypedLine{360, 1560, 4095, 495};

// Multiplies before dividing, as integer division drops the remainder: 360 * 96 / 1440 is 24,
// while 360 / 1440 * 96 would be 0.
constexpr int toPixels(int twips)
{
    return twips * kPixelsPerInch / kTwipsPerInch;
}

// True when all four values are multiples of 15 twips. A left of 370 would come to 24.67 pixels
// and stop the build at the assertion below.
constexpr bool wholePixels(Twips t)
{
    return (t.left * kPixelsPerInch) % kTwipsPerInch == 0 && (t.top * kPixelsPerInch) % kTwipsPerInch == 0
        && (t.width * kPixelsPerInch) % kTwipsPerInch == 0 && (t.height * kPixelsPerInch) % kTwipsPerInch == 0;
}
static_assert(wholePixels(kClientArea) && wholePixels(kScoreLine) && wholePixels(kFeedback) && wholePixels(kPrompt)
                  && wholePixels(kTypedLine),
              "the layout falls on whole pixels, so no rounding enters the comparisons");

QRect fromTwips(Twips t)
{
    return {toPixels(t.left), toPixels(t.top), toPixels(t.width), toPixels(t.height)};
}

// Takes the caption by value, so the caller's text stays as it was. Every '&' goes: "終了(&X)"
// becomes "終了(X)", the characters a player sees.
QString withoutMnemonic(QString caption)
{
    return caption.remove(QLatin1Char('&'));
}

} // namespace

// Each test builds a window of its own, so no test depends on what an earlier one left behind. A
// slot ending in _data fills the table for the test of the same name, and Qt Test runs that test
// once per row.
class LookTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { tapspire::windowtest::dropOffscreenSizeHintWarnings(); }

    void scaleFactorFromTheEnvironmentIsInEffect();
    void clientAreaIs4800By2400TwipsBelowTheMenuBar();
    void labelsSitAtTheirTwipPositionsInTheClientArea_data();
    void labelsSitAtTheirTwipPositionsInTheClientArea();
    void windowHasAFixedSizeWithTitleAndCloseOnly();

    void labelsAskForTheirFaceWhenInstalledAndResolveToAnInstalledOne_data();
    void labelsAskForTheirFaceWhenInstalledAndResolveToAnInstalledOne();
    void resolvedFontsHoldEveryCharacterShownInPlay_data();
    void resolvedFontsHoldEveryCharacterShownInPlay();

    void widestTextsAreShownWhole_data();
    void widestTextsAreShownWhole();
    void narrowedFontsAreNarrowedNoMoreThanNeeded_data();
    void narrowedFontsAreNarrowedNoMoreThanNeeded();
    void feedbackSetBeforeTheWindowIsFirstShownIsShownWhole();
    void feedbackFontIsFittedOnceTheWindowIsPaintedWithoutAnyFeedbackShown();

    void feedbackIsDrawnInPureBlue();
    void onlyTheScoreLineFillsItsBackgroundAndOnlyTheFeedbackIsFrameless_data();
    void onlyTheScoreLineFillsItsBackgroundAndOnlyTheFeedbackIsFrameless();

    void menuBarHoldsTheGameMenuWithStartSeparatorAndExit();
};

void LookTest::scaleFactorFromTheEnvironmentIsInEffect()
{
    // Lets the same tests run at several scales: with the variable unset the expected ratio is 1,
    // with "1.5" it is 1.5. The sizes in the other tests stay the same, as they are in
    // device-independent pixels.
    const QString scale = qEnvironmentVariable("QT_SCALE_FACTOR");
    const double expected = scale.isEmpty() ? 1.0 : scale.toDouble();
    PlayedForm played;
    // The native window behind windowHandle() must exist before its ratio can be read.
    QVERIFY(QTest::qWaitForWindowExposed(&played.form));

    QCOMPARE(played.form.windowHandle()->devicePixelRatio(), expected);
}

void LookTest::clientAreaIs4800By2400TwipsBelowTheMenuBar()
{
    PlayedForm played;
    QVERIFY(QTest::qWaitForWindowExposed(&played.form));
    const auto* menuBar = played.form.findChild<QMenuBar*>();
    const auto* client = played.form.findChild<QWidget*>(QStringLiteral("clientArea"));
    // findChild() gives null for a missing widget, so both are checked before they are used.
    QVERIFY(menuBar);
    QVERIFY(client);

    QCOMPARE(menuBar->geometry().topLeft(), QPoint(0, 0));
    QVERIFY(menuBar->height() > 0);
    const QSize area = fromTwips(kClientArea).size();
    // The menu bar's height depends on style and font, so it is measured, not fixed. The client
    // area starts right below it at 320 by 160.
    QCOMPARE(client->geometry(), QRect(QPoint(0, menuBar->height()), area));
    // The form is exactly menu bar plus client area, which leaves no room for margins.
    QCOMPARE(played.form.size(), QSize(area.width(), menuBar->height() + area.height()));
}

// The names are the object names by which the labels are looked up.
void LookTest::labelsSitAtTheirTwipPositionsInTheClientArea_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("pixels");

    QTest::newRow("score line") << "Label4" << fromTwips(kScoreLine);
    QTest::newRow("feedback") << "Label3" << fromTwips(kFeedback);
    QTest::newRow("prompt") << "Label1" << fromTwips(kPrompt);
    QTest::newRow("typed line") << "Label2" << fromTwips(kTypedLine);
}

void LookTest::labelsSitAtTheirTwipPositionsInTheClientArea()
{
    QFETCH(QString, name);
    QFETCH(QRect, pixels);
    PlayedForm played;
    QVERIFY(QTest::qWaitForWindowExposed(&played.form));

    const QLabel* label = played.label(name.toLatin1().constData());

    QVERIFY(label);
    // geometry() is relative to the parent, so the numbers below mean the right place only if the
    // parent is the client area.
    QCOMPARE(label->parentWidget()->objectName(), QStringLiteral("clientArea"));
    QCOMPARE(label->geometry(), pixels);
}

void LookTest::windowHasAFixedSizeWithTitleAndCloseOnly()
{
    PlayedForm played;
    QVERIFY(QTest::qWaitForWindowExposed(&played.form));
    const Qt::WindowFlags flags = played.form.windowFlags();

    // Equal minimum and maximum sizes are what keep the window from being resized.
    QCOMPARE(played.form.minimumSize(), played.form.size());
    QCOMPARE(played.form.maximumSize(), played.form.size());
    QVERIFY(flags.testFlag(Qt::WindowTitleHint));
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    QCOMPARE(played.form.windowTitle(), QStringLiteral("Tapspire Blitz"));
}

// layoutFace and standIn are the families a label may ask for; acceptedFaces are the ones the
// request may resolve to. Only the feedback is bold, and it accepts two faces.
void LookTest::labelsAskForTheirFaceWhenInstalledAndResolveToAnInstalledOne_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("layoutFace");
    QTest::addColumn<QString>("standIn");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<QStringList>("acceptedFaces");

    const QString gothic = QStringLiteral("ＭＳ Ｐゴシック");
    const QString ipa = QStringLiteral("IPAPGothic");
    QTest::newRow("prompt") << "Label1" << gothic << ipa << false << QStringList{ipa};
    QTest::newRow("typed line") << "Label2" << gothic << ipa << false << QStringList{ipa};
    QTest::newRow("score line") << "Label4" << gothic << ipa << false << QStringList{ipa};
    QTest::newRow("feedback") << "Label3" << QStringLiteral("Impact") << QStringLiteral("Liberation Sans Narrow")
                              << true
                              << QStringList{QStringLiteral("Liberation Sans Narrow"),
                                             QStringLiteral("DejaVu Sans Condensed")};
}

void LookTest::labelsAskForTheirFaceWhenInstalledAndResolveToAnInstalledOne()
{
    QFETCH(QString, name);
    QFETCH(QString, layoutFace);
    QFETCH(QString, standIn);
    QFETCH(bool, bold);
    QFETCH(QStringList, acceptedFaces);
    PlayedForm played;
    QVERIFY(QTest::qWaitForWindowExposed(&played.form));
    const QLabel* shown = played.label(name.toLatin1().constData());

    // The layout's face where this machine has it; asking for one it lacks costs start-up time.
    const QString asked = QFontDatabase::families().contains(layoutFace) ? layoutFace : standIn;
    // The feedback's face is settled once the window's first frame is painted.
    QTRY_COMPARE(shown->font().families().value(0), asked);
    const QFont font = shown->font();
    // QFont only tells what was asked for; QFontInfo tells which face and weight Qt really found.
    // Both are checked, since a missing family is replaced without an error.
    const QFontInfo resolved(font);

    QCOMPARE(font.pointSize(), 18);
    QCOMPARE(font.bold(), bold);
    QVERIFY2(acceptedFaces.contains(resolved.family()), qPrintable(resolved.family()));
    QCOMPARE(resolved.bold(), bold);
}

// Builds the rows from the form's own texts and word list, so a changed prompt or caption is
// checked without touching the table.
void LookTest::resolvedFontsHoldEveryCharacterShownInPlay_data()
{
    QTest::addColumn<QString>("widget");
    QTest::addColumn<QString>("text");

    // Texts come from a window of their own, so every prompt the game can show is covered.
    tapspire::testing::FakeTicks ticks;
    // Declared before the form that is given it, as ticks is, so both are destroyed after the
    // form.
    tapspire::DesktopSession desktop;
    tapspire::Form1 form(ticks, desktop);
    // Dereferences the lookup without a check, so it works only for names of labels that exist.
    const auto textOf = [&form](const char* name) {
        return form.findChild<QLabel*>(QString::fromLatin1(name))->text();
    };
    QTest::newRow("title screen prompt") << "Label1" << textOf("Label1");
    QTest::newRow("credit line") << "Label2" << textOf("Label2");
    // All ten digits stand here for every score, and likewise for the points in the next row.
    QTest::newRow("score digits") << "Label4" << QStringLiteral("SCORE:0123456789");
    QTest::newRow("feedback points") << "Label3" << QStringLiteral("Get 0123456789Pts.");
    QTest::newRow("feedback miss") << "Label3" << QStringLiteral("Miss!");

    const auto* mnuGame = form.findChild<QMenu*>(QStringLiteral("mnuGame"));
    QTest::newRow("game menu title") << "menuBar" << withoutMnemonic(mnuGame->title());
    for (const QAction* item : mnuGame->actions()) {
        // A separator shows no text, so it has no characters to look for.
        if (!item->isSeparator())
            QTest::addRow("menu item %s", qPrintable(item->objectName())) << "mnuGame" << withoutMnemonic(item->text());
    }

    // A game is started first, through the menu's own action, so that the list read below is the
    // one in play.
    form.findChild<QAction*>(QStringLiteral("mnuStart"))->trigger();
    const std::vector<std::string>& prompts = form.gameState().wordList();
    // A list cut short would leave prompts unchecked without a failure, so its size is pinned; it
    // has to change along with the word list.
    QCOMPARE(prompts.size(), std::size_t{30});
    for (const std::string& prompt : prompts) {
        const QString shown = QString::fromStdString(prompt);
        // Each prompt is checked twice, as prompt and as typed line, because the two labels have
        // separate fonts.
        QTest::addRow("prompt %s", prompt.c_str()) << "Label1" << shown;
        QTest::addRow("typed %s", prompt.c_str()) << "Label2" << shown;
    }
}

void LookTest::resolvedFontsHoldEveryCharacterShownInPlay()
{
    QFETCH(QString, widget);
    QFETCH(QString, text);
    PlayedForm played;
    // Looked up as a plain QWidget because the rows name the menu bar and the menu as well as
    // labels.
    const QWidget* shownIn = played.form.findChild<QWidget*>(widget);
    QVERIFY(shownIn);

    // Without merging, the metrics answer for the resolved face alone; with it, Qt would borrow
    // missing glyphs from any installed font and the check would always pass.
    QFont strict = shownIn->font();
    strict.setStyleStrategy(QFont::NoFontMerging);
    const QFontMetrics metrics(strict);

    // Forbidding merging must not make Qt pick another face, or the check below would speak for a
    // font the window doesn't use.
    QCOMPARE(QFontInfo(strict).family(), QFontInfo(shownIn->font()).family());
    // Goes by code points, not UTF-16 units, so a character stored as a surrogate pair is looked
    // up as one. The message names it in hex, padded to four digits.
    for (const char32_t codePoint : text.toUcs4())
        QVERIFY2(metrics.inFontUcs4(codePoint),
                 qPrintable(QStringLiteral("U+%1 of \"%2\" is missing from %3")
                                .arg(static_cast<uint>(codePoint), 4, 16, QLatin1Char('0'))
                                .arg(text, QFontInfo(shownIn->font()).family())));
}

void LookTest::widestTextsAreShownWhole_data()
{
    QTest::addColumn<tapspire::LabelId>("label");
    QTest::addColumn<QString>("labelName");
    QTest::addColumn<QString>("text");

    QTest::newRow("six-digit score") << LabelId::Label4 << "Label4" << "SCORE:999999";
    QTest::newRow("four-digit points") << LabelId::Label3 << "Label3" << "Get 9999Pts.";
    QTest::newRow("longest prompt") << LabelId::Label1 << "Label1" << "WILLOW CLOCKMAKER";
    QTest::newRow("longest prompt typed") << LabelId::Label2 << "Label2" << "WILLOW CLOCKMAKER";
}

// The stand-in fonts are wider than the faces the boxes were drawn for; nothing the game shows
// may lose its last characters to the box or the window's edge.
void LookTest::widestTextsAreShownWhole()
{
    QFETCH(tapspire::LabelId, label);
    QFETCH(QString, labelName);
    QFETCH(QString, text);
    PlayedForm played;
    QVERIFY(QTest::qWaitForWindowExposed(&played.form));
    QLabel* shown = played.label(qPrintable(labelName));
    const auto* client = played.form.findChild<QWidget*>(QStringLiteral("clientArea"));

    played.form.setLabelText(label, text.toStdString());

    // The size hint is what the text needs in the current font, frame and margins included.
    QVERIFY2(shown->sizeHint().width() <= shown->width(),
             qPrintable(QStringLiteral("needs %1 px, has %2").arg(shown->sizeHint().width()).arg(shown->width())));
    // QRect::right() is left + width - 1, so in a client area 320 wide the last column inside is
    // 319, hence the strict comparison.
    QVERIFY(shown->geometry().right() < client->width());
    // Text may be made to fit by narrowing the face, but not by going below 18 points.
    QCOMPARE(QFontInfo(shown->font()).pointSize(), 18);
}

// The room in pixels is 161 for the score line and 320 - 208 = 112 for the feedback, more than the
// 83 of its box.
void LookTest::narrowedFontsAreNarrowedNoMoreThanNeeded_data()
{
    QTest::addColumn<tapspire::LabelId>("label");
    QTest::addColumn<QString>("labelName");
    QTest::addColumn<QString>("widest");
    QTest::addColumn<int>("room");

    // The score line's box, and the feedback's way from its left edge to the window's right edge.
    QTest::newRow("score line") << LabelId::Label4 << "Label4" << "SCORE:999999" << fromTwips(kScoreLine).width();
    QTest::newRow("feedback") << LabelId::Label3 << "Label3" << "Get 9999Pts."
                              << fromTwips(kClientArea).width() - fromTwips(kFeedback).left();
}

// A narrowed face is harder to read: the widest stretch that still fits is the one to use.
void LookTest::narrowedFontsAreNarrowedNoMoreThanNeeded()
{
    QFETCH(tapspire::LabelId, label);
    QFETCH(QString, labelName);
    QFETCH(QString, widest);
    QFETCH(int, room);
    PlayedForm played;
    QVERIFY(QTest::qWaitForWindowExposed(&played.form));
    QLabel* shown = played.label(qPrintable(labelName));

    played.form.setLabelText(label, widest.toStdString());
    QVERIFY2(shown->sizeHint().width() <= room,
             qPrintable(QStringLiteral("needs %1 px, has %2").arg(shown->sizeHint().width()).arg(room)));

    // Measures what the text would need one stretch step wider, then puts the fitted font back.
    // Restoring matters because the retrying check below calls this repeatedly: without it the
    // stretch would creep up by one on each try.
    const auto widerNeeds = [shown] {
        const QFont fitted = shown->font();
        QFont wider = fitted;
        wider.setStretch(fitted.stretch() + 1);
        shown->setFont(wider);
        const int needs = shown->sizeHint().width();
        shown->setFont(fitted);
        return needs;
    };
    // A face that fits as it is keeps its own width; a narrowed one may be widened back once the
    // first frame is painted.
    QTRY_VERIFY2(shown->font().stretch() == QFont::AnyStretch || widerNeeds() > room,
                 qPrintable(QStringLiteral("stretch %1 would fit too (%2 px of %3)")
                                .arg(shown->font().stretch() + 1)
                                .arg(widerNeeds())
                                .arg(room)));
    // Checked again because the font may have been widened while waiting; the first check spoke
    // for the earlier font.
    QVERIFY2(shown->sizeHint().width() <= room,
             qPrintable(QStringLiteral("needs %1 px, has %2").arg(shown->sizeHint().width()).arg(room)));
}

// The feedback's font is fitted after the window's first frame; a feedback shown before then
// must still have it.
void LookTest::feedbackSetBeforeTheWindowIsFirstShownIsShownWhole()
{
    // Built by hand, not as a PlayedForm, because show() must not have been called when the
    // feedback is set.
    tapspire::testing::FakeTicks ticks;
    tapspire::DesktopSession desktop;
    tapspire::Form1 form(ticks, desktop);
    const auto* client = form.findChild<QWidget*>(QStringLiteral("clientArea"));
    QLabel* feedback = form.findChild<QLabel*>(QStringLiteral("Label3"));

    form.setLabelText(LabelId::Label3, "Get 9999Pts.");
    form.setLabel3Visible(true);

    // Two conditions together: the box ends inside the client area, and the text fits into the
    // box. Either alone would let the last characters be cut off.
    QVERIFY2(feedback->geometry().right() < client->width(),
             qPrintable(QStringLiteral("ends at %1 of %2").arg(feedback->geometry().right()).arg(client->width())));
    QVERIFY(feedback->sizeHint().width() <= feedback->width());
}

void LookTest::feedbackFontIsFittedOnceTheWindowIsPaintedWithoutAnyFeedbackShown()
{
    PlayedForm played;
    const QLabel* feedback = played.label("Label3");
    // From the feedback's left edge to the window's right edge: 320 - 208 = 112 pixels.
    const int room = fromTwips(kClientArea).width() - fromTwips(kFeedback).left();
    const QString widest = QStringLiteral("Get 9999Pts.");

    QVERIFY(QTest::qWaitForWindowExposed(&played.form));

    // Measured from the font's metrics, not the size hint, because this test puts no text into the
    // label. It retries since the fitting comes after the first frame.
    QTRY_VERIFY2(QFontMetrics(feedback->font()).horizontalAdvance(widest) <= room,
                 qPrintable(QStringLiteral("needs %1 px, has %2")
                                .arg(QFontMetrics(feedback->font()).horizontalAdvance(widest))
                                .arg(room)));
    // Still hidden, so it was not the showing of a feedback that caused the fitting.
    QVERIFY(feedback->isHidden());
}

void LookTest::feedbackIsDrawnInPureBlue()
{
    PlayedForm played;
    QVERIFY(QTest::qWaitForWindowExposed(&played.form));
    QLabel* feedback = played.label("Label3");
    played.form.setLabelText(LabelId::Label3, "Get 2500Pts.");
    played.form.setLabel3Visible(true);

    // Renders the label alone into an image. Format_RGB32 gives each pixel full opacity, so it can
    // be compared with qRgb() directly.
    const QImage drawn = feedback->grab().toImage().convertToFormat(QImage::Format_RGB32);

    // The palette shows the colour that is asked for; the search below shows that it really
    // reaches the screen image.
    QCOMPARE(feedback->palette().color(feedback->foregroundRole()), QColor(0, 0, 255));
    // Smoothed glyph edges blend with the background, so one fully covered pixel is enough, and
    // both loops stop at the first.
    bool foundBlue = false;
    for (int y = 0; y < drawn.height() && !foundBlue; ++y) {
        for (int x = 0; x < drawn.width() && !foundBlue; ++x)
            foundBlue = drawn.pixel(x, y) == qRgb(0, 0, 255);
    }
    QVERIFY2(foundBlue, "no glyph pixel of the feedback is pure blue");
}

// The score line alone fills its background, and the feedback alone has no frame.
void LookTest::onlyTheScoreLineFillsItsBackgroundAndOnlyTheFeedbackIsFrameless_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("fillsBackground");
    QTest::addColumn<bool>("framed");

    QTest::newRow("prompt") << "Label1" << false << true;
    QTest::newRow("typed line") << "Label2" << false << true;
    QTest::newRow("feedback") << "Label3" << false << false;
    QTest::newRow("score line") << "Label4" << true << true;
}

void LookTest::onlyTheScoreLineFillsItsBackgroundAndOnlyTheFeedbackIsFrameless()
{
    QFETCH(QString, name);
    QFETCH(bool, fillsBackground);
    QFETCH(bool, framed);
    PlayedForm played;

    const QLabel* label = played.label(name.toLatin1().constData());

    QCOMPARE(label->autoFillBackground(), fillsBackground);
    // Counts as framed only with both a shape and a width above zero, as a shape of zero width
    // draws nothing.
    QCOMPARE(label->frameShape() != QFrame::NoFrame && label->frameWidth() > 0, framed);
}

void LookTest::menuBarHoldsTheGameMenuWithStartSeparatorAndExit()
{
    PlayedForm played;
    const QList<QMenuBar*> menuBars = played.form.findChildren<QMenuBar*>();
    // Just one menu bar may exist: other tests look it up by type alone and would otherwise get an
    // arbitrary one.
    QCOMPARE(menuBars.size(), 1);

    const QList<QAction*> topLevel = menuBars.front()->actions();
    QCOMPARE(topLevel.size(), 1);
    const QMenu* mnuGame = topLevel.front()->menu();
    QVERIFY(mnuGame);
    QCOMPARE(mnuGame->objectName(), QStringLiteral("mnuGame"));
    // Compared character by character, half-width kana included. The letter after '&' is the
    // access key, which the key tests rely on for Alt+G.
    QCOMPARE(mnuGame->title(), QStringLiteral("ｹﾞｰﾑ(&G)"));

    const QList<QAction*> items = mnuGame->actions();
    // The separator is an action too, so Start, separator and Exit make three, checked by
    // position.
    QCOMPARE(items.size(), 3);
    QCOMPARE(items[0]->objectName(), QStringLiteral("mnuStart"));
    QCOMPARE(items[0]->text(), QStringLiteral("ｽﾀｰﾄ(&S)"));
    QCOMPARE(items[1]->objectName(), QStringLiteral("hr"));
    QVERIFY(items[1]->isSeparator());
    QCOMPARE(items[2]->objectName(), QStringLiteral("mnuExit"));
    QCOMPARE(items[2]->text(), QStringLiteral("終了(&X)"));
}

// Creates the QApplication that widgets need and runs every slot. The moc output is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(LookTest)
#include "look_test.moc"
