#include "LateReaderMessages.h"

#include "KeyLog.h"

#include <QLoggingCategory>
#include <QString>

#include <cstring>

namespace tapspire {

namespace {

Q_LOGGING_CATEGORY(lcAtspi, "qt.accessibility.atspi")

// Qt's message handler is a plain function, so the handler it replaced can only be kept here;
// the LateReaderMessages object main() owns sets and restores it.
QtMessageHandler previousHandler = nullptr;

// Qt's words: a key's answer that did not come, the answer that came after Qt gave up on it, and
// a question about an object that is gone.
const QString kNoAnswer = QStringLiteral("QSpiApplication::keyEventError");
const QString kLateAnswer = QStringLiteral("QSpiApplication::notifyKeyboardListenerCallback with no queued key called");
const QString kGoneObject = QStringLiteral("Could not find accessible on path");

bool isKeyAnswerLate(QtMsgType type, const QString& text)
{
    return type == QtWarningMsg && (text.startsWith(kNoAnswer) || text.startsWith(kLateAnswer));
}

bool isQuestionAboutAGoneObject(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    return type == QtWarningMsg && context.category != nullptr
        && std::strcmp(context.category, lcAtspi().categoryName()) == 0 && text.startsWith(kGoneObject);
}

// Passed on straight to the handler: Qt prints a message logged from inside a handler raw.
void routeMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (isKeyAnswerLate(type, text)) {
        if (lcKeys().isDebugEnabled() && previousHandler != nullptr) {
            const QMessageLogContext keys(context.file, context.line, context.function, lcKeys().categoryName());
            previousHandler(QtDebugMsg, keys,
                            QStringLiteral("the screen reader did not answer for a key within 100 ms, so Qt "
                                           "passed the key on without its answer (%1)")
                                .arg(text.simplified()));
        }
        return;
    }
    if (isQuestionAboutAGoneObject(type, context, text)) {
        if (lcAtspi().isDebugEnabled() && previousHandler != nullptr)
            previousHandler(QtDebugMsg, context, text);
        return;
    }
    if (previousHandler != nullptr)
        previousHandler(type, context, text);
}

} // namespace

LateReaderMessages::LateReaderMessages()
{
    previousHandler = qInstallMessageHandler(routeMessage);
}

LateReaderMessages::~LateReaderMessages()
{
    qInstallMessageHandler(previousHandler);
    previousHandler = nullptr;
}

} // namespace tapspire
