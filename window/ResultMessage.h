#pragma once

#include "WindowPlacement.h"

#include <QHash>
#include <QMessageBox>
#include <QSet>

#include <cstdint>

class QKeyEvent;

namespace tapspire {

class DesktopSession;
class TickSource;

// The message at the end of a game: the final score and its code, one OK button, no icon.
// A player typing the last word fast may press Enter twice, or hold it; such a press must not
// close the message before the code could be read. So a dismissing key is ignored while it
// repeats or when it comes within a short guard after the message appeared; a click on OK works
// at once. The text can be selected and copied with the mouse and the keyboard.
class ResultMessage final : public QMessageBox {
    Q_OBJECT

public:
    // A held key starts repeating 500 ms (most desktops) to 660 ms (the X server's default)
    // after it went down, and repeats are ignored anyway; a double press comes within a
    // double-click time (400-500 ms by default). Half a second covers the second press of a
    // double Enter and the bounce of a hurried one, and is shorter than a player needs to see
    // that the message appeared and decide to close it.
    static constexpr int kGuardMs = 500;
    static_assert(kGuardMs >= 400 && kGuardMs <= 660,
                  "the guard spans a double press but no longer than a key takes to start repeating");

    // `text` breaks its line at a carriage return. `ticks` times the guard. `desktop` outlives the
    // message.
    ResultMessage(const QString& text, const QString& title, const TickSource& ticks, DesktopSession& desktop,
                  QWidget* owner);
    ~ResultMessage() override;

    ResultMessage(const ResultMessage&) = delete;
    ResultMessage& operator=(const ResultMessage&) = delete;

    void done(int result) override;
    // Shown, the message completes its placement at once (exec() shows it through here).
    void setVisible(bool visible) override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool guarding() const;
    void noteKey(const QKeyEvent& key, bool repeatQtMissed, bool ignored) const;
    void handKeyboardToOwner();

    const TickSource& ticks_;
    DesktopSession& desktop_;
    WindowPlacement placement_;
    std::int32_t shownAt_ = 0;
    bool filtering_ = false;
    QSet<int> swallowedKeys_;
    QHash<int, quint64> lastReleaseAt_;
};

} // namespace tapspire
