#pragma once

#include <QLoggingCategory>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <deque>
#include <unordered_map>

class QKeyEvent;

namespace tapspire {

// Keys and what became of them; off unless asked for with
// QT_LOGGING_RULES="tapspire.keys.debug=true".
Q_DECLARE_LOGGING_CATEGORY(lcKeys)

// One line per key press the window receives: the display server's time of it, the modifiers it
// carried and its fate. A press travels from the focused widget up to the window, and may come
// twice (first to be checked for shortcuts, then as the key itself); it is told once.
class KeyLog final {
public:
    static bool enabled();

    // A press about to be checked for shortcuts, straight from the display server: its time is
    // kept for the press that follows, which the screen reader bridge may repost without one.
    void shortcutCheck(const QKeyEvent& key);

    // A release, by whose time a repeat of a held key that Qt did not mark is known.
    void release(const QKeyEvent& key);

    // Tells the fate of a press that reached `receiver`, unless this press was told already
    // on its way up from a child of it.
    void note(const QObject* receiver, const QKeyEvent& key, const QString& fate);

    // Tells the fate of a press the display server sent that reached no window: `key` is Qt's
    // key for it, or 0 with the keysym naming it instead.
    static void noteUndelivered(quint64 timestamp, int key, quint32 keysym, Qt::KeyboardModifiers modifiers,
                                const QString& fate);

    // "Alt+Shift", or "none".
    static QString modifierNames(Qt::KeyboardModifiers mods);

private:
    struct Press {
        int key;
        int modifiers;
        quint64 timestamp;
        bool atShortcutCheck = false;
    };

    bool alreadyTold(const QObject* receiver, const QKeyEvent& key, quint64 timestamp) const;

    // X11 repeats a held key as a release and a press with one time; Qt marks the pair as a
    // repeat only when the press is already queued behind the release, which under load it may
    // not be yet. The time of each key's last release.
    std::unordered_map<int, quint64> releasedAt_;
    // Presses seen on their way to the shortcut check and not yet told.
    std::deque<Press> stamped_;
    // The press told last: the event that carried it, where it was then, and its time.
    const QKeyEvent* lastEvent_ = nullptr;
    QPointer<const QObject> lastReceiver_;
    Press lastTold_{0, 0, 0};
};

} // namespace tapspire
