#pragma once

#include "FormSurface.h"

#include <QObject>
#include <QString>

#include <array>

class QRect;
class QWidget;

namespace tapspire {

// Tells a screen reader what a sighted player reads off the window after each move: the
// feedback for the entry just judged, then the next prompt, as one utterance.
//
// Screen readers speak the object that takes the keyboard focus, so each utterance goes to one
// of two empty, zero-sized focus holders in turn and that one takes the focus; the alternation
// makes a repeated utterance ("Miss!" twice) a new focus all the same. The result message takes
// the focus itself, so the last entry's feedback is shown to the reader as a notification.
// Nothing here is drawn.
class ScreenReaderBridge final : public QObject {
    Q_OBJECT

public:
    // The holders sit at `anchor`'s top-left corner in `client`, so the reader's focus tracking
    // points at the prompt; `window` hands its focus to them.
    ScreenReaderBridge(QWidget& window, QWidget& client, const QRect& anchor);
    ~ScreenReaderBridge() override;

    // Follows the game's writes to its labels, in the order the game makes them.
    void labelTextSet(LabelId label, const QString& text);
    // The game is about to show its result message, which takes the focus.
    void resultMessageComing();

private:
    void speak(const QString& utterance);

    std::array<QWidget*, 2> voices_{};
    QWidget* voice_ = nullptr;
    QWidget* notice_ = nullptr;
    QString feedback_;
    bool judged_ = false;
};

} // namespace tapspire
