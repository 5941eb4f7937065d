#include "Form1.h"

#include "AfterFirstPaint.h"
#include "DesktopSession.h"
#include "FlashTimer.h"
#include "FontNarrowing.h"
#include "FrameButtons.h"
#include "GameStyle.h"
#include "InstalledFamilies.h"
#include "KeyRouter.h"
#include "ResultMessage.h"
#include "ScreenReaderBridge.h"
#include "TaskbarHint.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QVBoxLayout>

namespace tapspire {

namespace {

// Positions are laid out in twips; 15 twips make one device-independent pixel (1/96 inch),
// and Qt scales those for high-density screens.
constexpr int kTwipsPerPixel = 15;

struct TwipRect {
    int left;
    int top;
    int width;
    int height;
};

constexpr bool wholePixels(TwipRect r)
{
    return r.left % kTwipsPerPixel == 0 && r.top % kTwipsPerPixel == 0 && r.width % kTwipsPerPixel == 0
        && r.height % kTwipsPerPixel == 0;
}

constexpr TwipRect kClientArea{0, 0, 4800, 2400};
constexpr TwipRect kLabel4Rect{360, 120, 2415, 495};
constexpr TwipRect kLabel3Rect{3120, 120, 1245, 435};
constexpr TwipRect kLabel1Rect{360, 840, 4095, 495};
constexpr TwipRect kLabel2Rect{360, 1560, 4095, 495};
static_assert(wholePixels(kClientArea) && wholePixels(kLabel4Rect) && wholePixels(kLabel3Rect)
              && wholePixels(kLabel1Rect) && wholePixels(kLabel2Rect));
static_assert(kLabel4Rect.left + kLabel4Rect.width < kLabel3Rect.left,
              "the feedback grows to the right of the score line");

QRect toPixels(TwipRect r)
{
    return {r.left / kTwipsPerPixel, r.top / kTwipsPerPixel, r.width / kTwipsPerPixel,
            r.height / kTwipsPerPixel};
}

constexpr int kLabelPointSize = 18;
constexpr int kBorderedIndent = 2;

// The widest texts the score line and the feedback are made to hold in full.
const QString kScoreDesignText = QStringLiteral("SCORE:999999");
const QString kWidestFeedback = QStringLiteral("Get 9999Pts.");

// The layout names Windows fonts. Linux has neither, and fontconfig would answer them with
// whatever it likes (a Latin-only face, or even a symbol font for "Impact"), so each request
// names a Debian face of the same kind right behind it.
const QStringList kGothicFamilies{QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("IPAPGothic")};
// A narrow heavy face keeps the feedback about as wide as the layout's condensed display face.
const QStringList kFeedbackFamilies{QStringLiteral("Impact"), QStringLiteral("Liberation Sans Narrow"),
                                    QStringLiteral("DejaVu Sans Condensed")};
const QStringList kMenuFamilies{QStringLiteral("IPAPGothic")};

QFont gothicFont()
{
    QFont font;
    font.setFamilies(installedFamilies(kGothicFamilies));
    font.setPointSize(kLabelPointSize);
    return font;
}

QFont feedbackFont()
{
    QFont font;
    font.setFamilies(installedFamilies(kFeedbackFamilies));
    font.setPointSize(kLabelPointSize);
    font.setWeight(QFont::Bold);
    return font;
}

QLabel* makeLabel(QWidget* parent, const char* name, TwipRect rect, const QString& accessibleRole)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(toPixels(rect));
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setTextFormat(Qt::PlainText);
    label->setFocusPolicy(Qt::NoFocus);
    // The accessible name stays the shown text, so a screen reader reviewing the window reads it.
    label->setAccessibleDescription(accessibleRole);
    return label;
}

void setBorder(QLabel* label)
{
    label->setFrameStyle(QFrame::Box | QFrame::Plain);
    label->setLineWidth(1);
    // Qt would indent framed text by half an 'x'; the boxes were drawn for a slim inset.
    label->setIndent(kBorderedIndent);
}

} // namespace

Form1::Form1(const TickSource& ticks, DesktopSession& desktop, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , desktop_(desktop)
    , placement_(desktop)
    , serverRoundTrip_(desktop.x11())
    , ticks_(ticks)
    , beeper_(desktop)
    , game_(*this, ticks)
{
    GameStyle::install();
    setObjectName(QStringLiteral("Form1"));
    setFocusPolicy(Qt::StrongFocus);

    menuBar_ = new QMenuBar(this);
    menuBar_->setObjectName(QStringLiteral("menuBar"));
    menuBar_->setNativeMenuBar(false);
    QFont menuFont = menuBar_->font();
    menuFont.setFamilies(installedFamilies(kMenuFamilies));
    menuBar_->setFont(menuFont);

    mnuGame_ = menuBar_->addMenu(QStringLiteral("ｹﾞｰﾑ(&G)"));
    mnuGame_->setObjectName(QStringLiteral("mnuGame"));
    mnuGame_->setFont(menuFont);
    mnuStart_ = mnuGame_->addAction(QStringLiteral("ｽﾀｰﾄ(&S)"));
    mnuStart_->setObjectName(QStringLiteral("mnuStart"));
    QAction* hr = mnuGame_->addSeparator();
    hr->setObjectName(QStringLiteral("hr"));
    mnuExit_ = mnuGame_->addAction(QStringLiteral("終了(&X)"));
    mnuExit_->setObjectName(QStringLiteral("mnuExit"));
    mnuGame_->setAccessibleDescription(QStringLiteral("Game"));
    connect(mnuStart_, &QAction::triggered, this, &Form1::mnuStart_Click);
    connect(mnuExit_, &QAction::triggered, this, &Form1::mnuExit_Click);
    new KeyRouter(
        *this, *menuBar_, desktop_.now().forwardsStrayKeys(), desktop_.x11(), [this](std::uint16_t KeyAscii) { game_.Form_KeyPress(KeyAscii); },
        [this] { return game_.gameMode() == "game"; });
    new TaskbarHint(*this, desktop_);

    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("clientArea"));
    client->setFixedSize(toPixels(kClientArea).size());

    Label4_ = makeLabel(client, "Label4", kLabel4Rect, QStringLiteral("Score"));
    setBorder(Label4_);
    const QFont gothic = gothicFont();
    scoreFont_ = std::make_unique<FontNarrowing>(*Label4_, gothic, kScoreDesignText, Label4_->width());
    scoreFont_->fit();
    Label4_->setAutoFillBackground(true);
    Label4_->setText(kScoreDesignText);

    Label3_ = makeLabel(client, "Label3", kLabel3Rect, QStringLiteral("Feedback"));
    // Font work the first frame does not need waits until the window is painted: widening the
    // score line's font back to the widest stretch that fits, and choosing and fitting the
    // feedback's, as the feedback is hidden until the first entry is judged. The feedback grows
    // rightwards from its left edge and must still end inside the window.
    fontsFitted_ = new AfterFirstPaint(*this, [this, room = client->width() - toPixels(kLabel3Rect).left()] {
        scoreFont_->finish();
        FontNarrowing(*Label3_, feedbackFont(), kWidestFeedback, room).finish();
    });
    Label3_->setAlignment(Qt::AlignCenter);
    QPalette blue = Label3_->palette();
    blue.setColor(QPalette::WindowText, QColor(0, 0, 255));
    Label3_->setPalette(blue);
    Label3_->setText(QStringLiteral("9999Pts"));
    Label3_->hide();

    Label1_ = makeLabel(client, "Label1", kLabel1Rect, QStringLiteral("Prompt"));
    Label1_->setFont(gothic);
    setBorder(Label1_);

    Label2_ = makeLabel(client, "Label2", kLabel2Rect, QStringLiteral("Typed text"));
    Label2_->setFont(gothic);
    setBorder(Label2_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(menuBar_);
    layout->addWidget(client);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    screenReader_ = new ScreenReaderBridge(*this, *client, toPixels(kLabel1Rect));
    screenReader_->describeMenuItem(*mnuGame_->menuAction(), *menuBar_, QStringLiteral("Game"));
    screenReader_->describeMenuItem(*mnuStart_, *mnuGame_, QStringLiteral("Start"));
    screenReader_->describeMenuItem(*mnuExit_, *mnuGame_, QStringLiteral("Exit"));

    Timer1_ = new QTimer(this);
    Timer1_->setObjectName(QStringLiteral("Timer1"));
    flashTimer_ = new FlashTimer(*Timer1_, *Label3_, ticks_, serverRoundTrip_, [this] { Timer1_Timer(); }, this);

    game_.Form_Load();
}

Form1::~Form1() = default;

void Form1::showCentered()
{
    adjustSize();
    // The native window must exist before the hint is set and before the frame can be measured.
    winId();
    keepOnlyTheCloseBox(*this, desktop_);
    placement_.centreOnScreen(*this);
    show();
    placement_.shown(*this);
    activateWindow();
}

QLabel* Form1::label(LabelId id) const
{
    switch (id) {
    case LabelId::Label1: return Label1_;
    case LabelId::Label2: return Label2_;
    case LabelId::Label3: return Label3_;
    case LabelId::Label4: return Label4_;
    }
    return Label1_;
}

void Form1::setLabelText(LabelId id, std::string_view text)
{
    QLabel* target = label(id);
    target->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    screenReader_->labelTextSet(id, target->text());
    if (target == Label3_) {
        fontsFitted_->runNow();
        // The feedback fits itself to its text and grows rightwards from a fixed left edge.
        const QPoint topLeft = toPixels(kLabel3Rect).topLeft();
        Label3_->adjustSize();
        Label3_->move(topLeft);
    }
}

std::string Form1::labelText(LabelId id) const
{
    return label(id)->text().toStdString();
}

void Form1::setLabel3Visible(bool visible)
{
    if (visible)
        fontsFitted_->runNow();
    Label3_->setVisible(visible);
}

void Form1::setTimer1Enabled(bool enabled)
{
    flashTimer_->setEnabled(enabled);
}

void Form1::setCaption(std::string_view caption)
{
    setWindowTitle(QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size())));
}

void Form1::beep()
{
    beeper_.beep();
}

void Form1::showResultMessage(std::string_view text, std::string_view title)
{
    ResultMessage box(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())),
                      QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())), ticks_, desktop_, this);

    screenReader_->resultMessageComing(box);
    resultMessageOpen_ = true;
    box.exec();
    resultMessageOpen_ = false;
}

void Form1::closeEvent(QCloseEvent* event)
{
    // The game is waiting inside the result message; it closes first.
    if (resultMessageOpen_) {
        event->ignore();
        return;
    }
    event->accept();
    QCoreApplication::exit(0);
}

void Form1::mnuStart_Click()
{
    game_.mnuStart_Click();
}

void Form1::mnuExit_Click()
{
    close();
}

void Form1::Timer1_Timer()
{
    game_.Timer1_Timer();
}

} // namespace tapspire
