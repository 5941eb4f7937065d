#include "KeyLog.h"

#include <QKeyEvent>
#include <QKeySequence>
#include <QStringList>

namespace tapspire {

// Without a threshold Qt would print every debug line of the category.
Q_LOGGING_CATEGORY(lcKeys, "tapspire.keys", QtInfoMsg)

namespace {

// Enough for a burst of presses reposted late by the screen reader bridge.
constexpr std::size_t kStampedKept = 64;

} // namespace

bool KeyLog::enabled()
{
    return lcKeys().isDebugEnabled();
}

QString KeyLog::modifierNames(Qt::KeyboardModifiers mods)
{
    QStringList names;
    if (mods & Qt::ControlModifier)
        names << QStringLiteral("Ctrl");
    if (mods & Qt::AltModifier)
        names << QStringLiteral("Alt");
    if (mods & Qt::ShiftModifier)
        names << QStringLiteral("Shift");
    if (mods & Qt::MetaModifier)
        names << QStringLiteral("Meta");
    if (mods & Qt::GroupSwitchModifier)
        names << QStringLiteral("AltGr");
    if (mods & Qt::KeypadModifier)
        names << QStringLiteral("Keypad");
    return names.isEmpty() ? QStringLiteral("none") : names.join(QLatin1Char('+'));
}

void KeyLog::shortcutCheck(const QKeyEvent& key)
{
    if (!enabled() || key.timestamp() == 0 || key.isAutoRepeat())
        return;
    for (const Press& seen : stamped_) {
        if (seen.timestamp == key.timestamp() && seen.key == key.key())
            return;
    }
    stamped_.push_back({key.key(), static_cast<int>(key.modifiers()), key.timestamp()});
    if (stamped_.size() > kStampedKept)
        stamped_.pop_front();
}

void KeyLog::release(const QKeyEvent& key)
{
    if (enabled() && key.timestamp() != 0 && !key.isAutoRepeat())
        releasedAt_[key.key()] = key.timestamp();
}

bool KeyLog::alreadyTold(const QObject* receiver, const QKeyEvent& key, quint64 timestamp) const
{
    // An event nobody took goes on to the receiver's parent.
    if (&key == lastEvent_ && key.key() == lastTold_.key && timestamp == lastTold_.timestamp) {
        for (const QObject* child = lastReceiver_.data(); child != nullptr; child = child->parent()) {
            if (child->parent() == receiver)
                return true;
        }
    }
    // The same press seen again: told at its shortcut check, then delivered. Two presses of one
    // key can share a millisecond, so only a press told at its check is matched by its time.
    return lastTold_.atShortcutCheck && key.type() == QEvent::KeyPress && timestamp != 0
        && timestamp == lastTold_.timestamp && key.key() == lastTold_.key
        && static_cast<int>(key.modifiers()) == lastTold_.modifiers;
}

void KeyLog::note(const QObject* receiver, const QKeyEvent& key, const QString& fate)
{
    if (!enabled())
        return;
    quint64 timestamp = key.timestamp();
    // Presses come from the display server; the screen reader bridge posts them again itself.
    bool reposted = key.type() == QEvent::KeyPress && !key.spontaneous();
    if (timestamp == 0) {
        // Reposted by the screen reader bridge after the reader saw it: the time it came with is
        // the one kept at its shortcut check (modifier keys have none, and are told at 0).
        for (auto it = stamped_.begin(); it != stamped_.end(); ++it) {
            if (it->key == key.key() && it->modifiers == static_cast<int>(key.modifiers())) {
                timestamp = it->timestamp;
                stamped_.erase(stamped_.begin(), it + 1);
                break;
            }
        }
    } else {
        while (!stamped_.empty() && stamped_.front().timestamp <= timestamp)
            stamped_.pop_front();
    }
    if (alreadyTold(receiver, key, timestamp))
        return;
    lastEvent_ = &key;
    lastReceiver_ = receiver;
    lastTold_ = {key.key(), static_cast<int>(key.modifiers()), timestamp, key.type() == QEvent::ShortcutOverride};
    const QString name = key.key() == 0 || key.key() == Qt::Key_unknown
        ? QStringLiteral("0x%1").arg(key.nativeVirtualKey(), 0, 16)
        : QKeySequence(key.key()).toString();
    const auto released = releasedAt_.find(key.key());
    const bool repeat = key.isAutoRepeat()
        || (key.type() == QEvent::KeyPress && timestamp != 0 && released != releasedAt_.end() && released->second == timestamp);
    qCDebug(lcKeys, "key %s press%s at %llu ms, modifiers %s: %s", qUtf8Printable(name), repeat ? " repeat" : "", static_cast<unsigned long long>(timestamp),
            qUtf8Printable(modifierNames(key.modifiers())),
            qUtf8Printable(reposted ? fate + QStringLiteral(" (reposted by the screen reader bridge)") : fate));
}

void KeyLog::noteUndelivered(quint64 timestamp, int key, quint32 keysym, Qt::KeyboardModifiers modifiers,
                             const QString& fate)
{
    const QString name = key == 0 ? QStringLiteral("0x%1").arg(keysym, 0, 16) : QKeySequence(key).toString();
    qCDebug(lcKeys, "key %s press at %llu ms, modifiers %s: %s", qUtf8Printable(name),
            static_cast<unsigned long long>(timestamp), qUtf8Printable(modifierNames(modifiers)), qUtf8Printable(fate));
}

} // namespace tapspire
