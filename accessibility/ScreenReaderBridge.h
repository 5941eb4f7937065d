#pragma once

#include "FormSurface.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <array>
#include <optional>

class QAccessibleInterface;
class QAction;
class QRect;
class QWidget;

namespace tapspire {

// What a screen reader learns from the window beyond what Qt's own accessibility tells it.
//
// After each move it is told what a sighted player reads off the window: the feedback for the
// entry just judged, then the next prompt, as one utterance. Screen readers speak the object that
// takes the keyboard focus, so each utterance goes to one of two empty, zero-sized focus holders
// in turn and that one takes the focus; the alternation makes a repeated utterance ("Miss!"
// twice) a new focus all the same. The result message takes the focus itself, so the last entry's
// feedback becomes part of the message as a reader presents it: a reader announces the message
// with the texts it holds, from the top, and the feedback is the first of them. A notification of
// its own would not do: a reader may present the message before it gets to the notification.
// Nothing here is drawn.
//
// It also gives the window a window role, which Qt leaves out for a top-level widget that is
// neither a dialog nor a main window, and gives menu items descriptions, which screen readers
// speak after the caption: the captions are Japanese, the descriptions tell an English voice
// what they mean.
//
// Qt asks a plain function for these objects' accessible interfaces. The bridge installs that
// function while it lives and answers it for the objects it set up; the function finds the
// bridge among the asked object's ancestors' children, so it keeps no list of its own.
class ScreenReaderBridge final : public QObject {
    Q_OBJECT

public:
    // The holders sit at `anchor`'s top-left corner in `client`, so the reader's focus tracking
    // points at the prompt; `window` hands its focus to them.
    ScreenReaderBridge(QWidget& window, QWidget& client, const QRect& anchor);
    ~ScreenReaderBridge() override;

    ScreenReaderBridge(const ScreenReaderBridge&) = delete;
    ScreenReaderBridge& operator=(const ScreenReaderBridge&) = delete;

    // `owner` is the menu or menu bar that shows the item.
    void describeMenuItem(QAction& item, QWidget& owner, const QString& description);

    // Follows the game's writes to its labels, in the order the game makes them: a prompt is
    // announced with the one feedback written ahead of it, and the idle title is not announced.
    void labelTextSet(LabelId label, const QString& text);
    // The game is about to show `message`, its result message, which takes the focus; the
    // feedback written since the last prompt goes into it.
    void resultMessageComing(QWidget& message);

private:
    enum class Kind { Window, Voice, LastFeedback, MenuItem };
    struct Adopted {
        Kind kind;
        QPointer<QWidget> owner; // the menu or menu bar of a menu item
        QString description;
    };

    static QAccessibleInterface* accessibleInterfaceFor(const QString& className, QObject* object);
    QAccessibleInterface* accessibleFor(QObject& object) const;
    void adopt(QObject& object, Adopted how);
    void speak(const QString& utterance);

    QHash<const QObject*, Adopted> adopted_;
    // The adopted objects whose interfaces Qt has had from the bridge.
    mutable QSet<const QObject*> answered_;
    std::array<QWidget*, 2> voices_{};
    QWidget* voice_ = nullptr;
    // The feedback written since the last prompt or result message, empty at Start.
    std::optional<QString> feedback_;
};

} // namespace tapspire
