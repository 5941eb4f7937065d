// Choosing installed faces, and narrowing a label's face until its widest text fits.

#include "FontNarrowing.h"
#include "InstalledFamilies.h"

#include <QFontInfo>
#include <QLabel>
#include <QObject>
#include <QTest>

using tapspire::FontNarrowing;
using tapspire::installedFamilies;

namespace {

// A score-line-like box: framed, slim inset, 18-point face.
struct BoxedLabel {
    QLabel label;

    // The frame and the indent take up width beside the text, so the room a fit has to meet covers
    // more than the letters. The short text set here is the one the tests expect to find again
    // after a fit.
    BoxedLabel()
    {
        label.setFrameStyle(QFrame::Box | QFrame::Plain);
        label.setIndent(2);
        label.setText(QStringLiteral("SCORE:0"));
    }

    // Sets no stretch, so the font starts at QFont::AnyStretch, which is 0 and stands for full
    // width in these tests.
    static QFont face()
    {
        QFont font;
        font.setFamilies({QStringLiteral("IPAPGothic")});
        font.setPointSize(18);
        return font;
    }

    // Measures by really giving the label the stretch and the text and asking for its size hint,
    // so frame and indent are counted in. Font and text are put back afterwards; without that, a
    // check between fit() and finish() would change the state under test.
    int widthAt(int stretch, const QString& text)
    {
        const QFont kept = label.font();
        const QString shown = label.text();
        QFont font = label.font();
        font.setStretch(stretch);
        label.setFont(font);
        label.setText(text);
        const int width = label.sizeHint().width();
        label.setFont(kept);
        label.setText(shown);
        return width;
    }
};

// Six digits where the label shows one: the fit is judged by this text, though it is never the one
// left on the label.
const QString kWidest = QStringLiteral("SCORE:999999");

} // namespace

class FontsTest : public QObject {
    Q_OBJECT

private slots:
    void onlyInstalledFamiliesAreAskedFor_data();
    void onlyInstalledFamiliesAreAskedFor();

    void narrowingFitsTheWidestTextAndThenWidensToTheWidestThatFits_data();
    void narrowingFitsTheWidestTextAndThenWidensToTheWidestThatFits();
    void aFaceThatFitsIsLeftAsItIs();
};

// The rows rest on the machine's fonts: IPAPGothic, DejaVu Sans and Liberation Sans Narrow have to
// be installed, and the faces expected to drop out must not be.
void FontsTest::onlyInstalledFamiliesAreAskedFor_data()
{
    QTest::addColumn<QStringList>("wanted");
    QTest::addColumn<QStringList>("asked");

    const QString ipa = QStringLiteral("IPAPGothic");
    QTest::newRow("missing face ahead of its stand-in")
        << QStringList{QStringLiteral("ＭＳ Ｐゴシック"), ipa} << QStringList{ipa};
    // A face answers to its names in every language, as the layout's Japanese face would.
    QTest::newRow("installed face by its Japanese name")
        << QStringList{QStringLiteral("IPA Pゴシック"), QStringLiteral("DejaVu Sans")}
        << QStringList{QStringLiteral("IPA Pゴシック"), QStringLiteral("DejaVu Sans")};
    // The name comes back as it was asked for, not in the spelling of the installed face.
    QTest::newRow("name in other case") << QStringList{QStringLiteral("ipapgothic")}
                                        << QStringList{QStringLiteral("ipapgothic")};
    // fontconfig would answer "Impact" with a symbol font: matching is not being installed.
    QTest::newRow("face fontconfig only stands in for")
        << QStringList{QStringLiteral("Impact"), QStringLiteral("Liberation Sans Narrow")}
        << QStringList{QStringLiteral("Liberation Sans Narrow")};
    QTest::newRow("none installed: all kept for Qt to choose from")
        << QStringList{QStringLiteral("No Such Face"), QStringLiteral("Impact")}
        << QStringList{QStringLiteral("No Such Face"), QStringLiteral("Impact")};
}

void FontsTest::onlyInstalledFamiliesAreAskedFor()
{
    QFETCH(QStringList, wanted);
    QFETCH(QStringList, asked);
    QCOMPARE(installedFamilies(wanted), asked);
}

void FontsTest::narrowingFitsTheWidestTextAndThenWidensToTheWidestThatFits_data()
{
    QTest::addColumn<double>("share");
    // Rooms as a share of what the widest text needs at full width, down to one far too small
    // to be met by a guess in proportion.
    QTest::newRow("just short") << 0.97;
    QTest::newRow("the score line's room") << 0.87;
    QTest::newRow("half") << 0.5;
    QTest::newRow("a fifth") << 0.2;
}

void FontsTest::narrowingFitsTheWidestTextAndThenWidensToTheWidestThatFits()
{
    QFETCH(double, share);
    BoxedLabel boxed;
    boxed.label.setFont(BoxedLabel::face());
    // Measured at full width before any narrowing. The cast rounds down: a width of 125 at a share
    // of 0.97 gives 121.25, so a room of 121.
    const int room = static_cast<int>(boxed.widthAt(QFont::AnyStretch, kWidest) * share);

    FontNarrowing narrowing(boxed.label, BoxedLabel::face(), kWidest, room);
    narrowing.fit();
    const int fitted = boxed.label.font().stretch();
    QVERIFY2(fitted != QFont::AnyStretch, "the face was not narrowed");
    QVERIFY2(boxed.widthAt(fitted, kWidest) <= room, qPrintable(QStringLiteral("stretch %1 does not fit").arg(fitted)));
    QCOMPARE(boxed.label.text(), QStringLiteral("SCORE:0"));

    narrowing.finish();
    const int widest = boxed.label.font().stretch();
    QVERIFY(widest >= fitted);
    QVERIFY2(boxed.widthAt(widest, kWidest) <= room, qPrintable(QStringLiteral("stretch %1 does not fit").arg(widest)));
    // One step more has to overflow, or finish() stopped too early: if it ends at 62, then 63 must
    // be too wide.
    QVERIFY2(boxed.widthAt(widest + 1, kWidest) > room,
             qPrintable(QStringLiteral("stretch %1 would fit too").arg(widest + 1)));
    QCOMPARE(boxed.label.text(), QStringLiteral("SCORE:0"));
    // The point size has to stay at 18, so the width is won by stretch alone and not by a smaller
    // face.
    QCOMPARE(QFontInfo(boxed.label.font()).pointSize(), 18);

    // Finishing straight away ends at the same stretch.
    BoxedLabel fresh;
    // The temporary is gone at the end of this statement, so the stretch compared next is what
    // stays on the label without it.
    FontNarrowing(fresh.label, BoxedLabel::face(), kWidest, room).finish();
    QCOMPARE(fresh.label.font().stretch(), widest);
}

void FontsTest::aFaceThatFitsIsLeftAsItIs()
{
    BoxedLabel boxed;
    boxed.label.setFont(BoxedLabel::face());
    // The room is exactly the width needed, the edge case: a text that just fills it counts as
    // fitting.
    const int room = boxed.widthAt(QFont::AnyStretch, kWidest);

    FontNarrowing narrowing(boxed.label, BoxedLabel::face(), kWidest, room);
    narrowing.fit();
    narrowing.finish();
    QCOMPARE(boxed.label.font().stretch(), int(QFont::AnyStretch));
    QCOMPARE(boxed.label.font().families(), QStringList{QStringLiteral("IPAPGothic")});
}

QTEST_MAIN(FontsTest)
#include "fonts_test.moc"
