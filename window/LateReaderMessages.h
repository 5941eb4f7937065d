#pragma once

#include <QtGlobal>

class QString;

namespace tapspire {

// Qt's warnings that say only that a screen reader lags behind the game, which a busy machine
// makes it do, and which the player can do nothing about; they are kept off the terminal:
// - With a reader listening, Qt hands every key to it and holds the key until the reader answers
//   whether it took it, for 100 ms at most; past that Qt passes the key on to the window and
//   warns, once per key. The key is not lost: the warning goes to the key log (tapspire.keys).
// - A reader asking about an object the game has already closed (a menu, the result message)
//   makes Qt 6.8 warn that it has no such object. That stays in Qt's own category
//   (qt.accessibility.atspi) as a debug message.
// Every other message goes where it went before. One lives as long as main(); create it after
// any other message handler is in place.
class LateReaderMessages {
public:
    LateReaderMessages();
    ~LateReaderMessages();

    LateReaderMessages(const LateReaderMessages&) = delete;
    LateReaderMessages& operator=(const LateReaderMessages&) = delete;
};

} // namespace tapspire
