#pragma once

#include <QtGlobal>

namespace tapspire {

// With a screen reader listening, Qt hands every key to it and holds the key until the reader
// answers whether it took it, for 100 ms at most; past that Qt passes the key on to the window
// and warns on the terminal, once per key. A reader slowed by a busy machine is nothing the
// player can act on, and the key is not lost, so that warning goes to the key log instead
// (tapspire.keys), where it tells the key's delay. Every other message goes where it went before.
// One lives as long as main(); it must be created after any other message handler is in place.
class ReaderKeyTimeouts {
public:
    ReaderKeyTimeouts();
    ~ReaderKeyTimeouts();

    ReaderKeyTimeouts(const ReaderKeyTimeouts&) = delete;
    ReaderKeyTimeouts& operator=(const ReaderKeyTimeouts&) = delete;

    // Whether Qt's message is its warning about a key the screen reader did not answer for.
    static bool isReaderTimeout(QtMsgType type, const QString& text);
};

} // namespace tapspire
