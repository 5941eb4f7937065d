#pragma once

#include "Beeper.h"
#include "FormSurface.h"
#include "GameState.h"
#include "ServerRoundTrip.h"
#include "WindowPlacement.h"

#include <QWidget>

#include <memory>

class QAction;
class QLabel;
class QMenu;
class QMenuBar;
class QTimer;

namespace tapspire {

class AfterFirstPaint;
class DesktopSession;
class FlashTimer;
class FontNarrowing;
class ScreenReaderBridge;
class TickSource;

// The game's only window: four labels, the game menu and the feedback-flash timer.
class Form1 final : public QWidget, public FormSurface {
    Q_OBJECT

public:
    // `desktop` outlives the window.
    Form1(const TickSource& ticks, DesktopSession& desktop, QWidget* parent = nullptr);
    ~Form1() override;

    // Shows the window centred on its screen.
    void showCentered();

    const GameState& gameState() const { return game_; }

    void setLabelText(LabelId label, std::string_view text) override;
    std::string labelText(LabelId label) const override;
    void setLabel3Visible(bool visible) override;
    void setTimer1Enabled(bool enabled) override;
    void setCaption(std::string_view caption) override;
    void beep() override;
    void showResultMessage(std::string_view text, std::string_view title) override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void mnuStart_Click();
    void mnuExit_Click();
    void Timer1_Timer();

    QLabel* label(LabelId id) const;

    QMenuBar* menuBar_ = nullptr;
    QMenu* mnuGame_ = nullptr;
    QAction* mnuStart_ = nullptr;
    QAction* mnuExit_ = nullptr;
    QLabel* Label1_ = nullptr; // the prompt
    QLabel* Label2_ = nullptr; // what the player has typed
    QLabel* Label3_ = nullptr; // the feedback flash: points or "Miss!"
    QLabel* Label4_ = nullptr; // the score line
    QTimer* Timer1_ = nullptr; // hides the feedback flash 1200 ms after it shows
    FlashTimer* flashTimer_ = nullptr;
    DesktopSession& desktop_;
    WindowPlacement placement_;
    ServerRoundTrip serverRoundTrip_;
    ScreenReaderBridge* screenReader_ = nullptr;
    std::unique_ptr<FontNarrowing> scoreFont_;
    AfterFirstPaint* fontsFitted_ = nullptr;
    bool resultMessageOpen_ = false;
    const TickSource& ticks_;
    Beeper beeper_;

    GameState game_;
};

} // namespace tapspire
