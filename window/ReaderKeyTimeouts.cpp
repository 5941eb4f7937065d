#include "ReaderKeyTimeouts.h"

#include "KeyLog.h"

#include <QString>

namespace tapspire {

namespace {

// Qt's message handler is a plain function, so the handler it replaced can only be kept here;
// the ReaderKeyTimeouts object main() owns sets and restores it.
QtMessageHandler previousHandler = nullptr;

// Qt's words: the answer's error, and the answer that came after Qt gave up on it.
const QString kNoAnswer = QStringLiteral("QSpiApplication::keyEventError");
const QString kLateAnswer = QStringLiteral("QSpiApplication::notifyKeyboardListenerCallback with no queued key called");

void routeMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (ReaderKeyTimeouts::isReaderTimeout(type, text)) {
        // Said straight to the handler: Qt prints a message logged from inside a handler raw.
        if (lcKeys().isDebugEnabled() && previousHandler != nullptr) {
            const QMessageLogContext keys(context.file, context.line, context.function, lcKeys().categoryName());
            previousHandler(QtDebugMsg, keys,
                            QStringLiteral("the screen reader did not answer for a key within 100 ms, so Qt "
                                           "passed the key on without its answer (%1)")
                                .arg(text.simplified()));
        }
        return;
    }
    if (previousHandler != nullptr)
        previousHandler(type, context, text);
}

} // namespace

ReaderKeyTimeouts::ReaderKeyTimeouts()
{
    previousHandler = qInstallMessageHandler(routeMessage);
}

ReaderKeyTimeouts::~ReaderKeyTimeouts()
{
    qInstallMessageHandler(previousHandler);
    previousHandler = nullptr;
}

bool ReaderKeyTimeouts::isReaderTimeout(QtMsgType type, const QString& text)
{
    return type == QtWarningMsg && (text.startsWith(kNoAnswer) || text.startsWith(kLateAnswer));
}

} // namespace tapspire
