// The yardstick for the game's window: the least a Qt Widgets program does to echo typing into
// a label of the same size and place as the game's typed line. An argument, if any, is the
// label's first text.
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>

class EchoWindow : public QWidget {
public:
    explicit EchoWindow(const QString& text)
    {
        line_.setText(text);
        setFixedSize(320, 160);
        line_.setGeometry(24, 104, 273, 33);
        line_.setFrameStyle(QFrame::Box | QFrame::Plain);
        QFont font = line_.font();
        font.setPointSize(18);
        line_.setFont(font);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        QString text = line_.text();
        if (event->key() == Qt::Key_Backspace)
            text.chop(1);
        else if (event->text().size() == 1 && event->text().front().isLetter())
            text += event->text().toUpper();
        line_.setText(text);
    }

private:
    QLabel line_{this};
};

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    EchoWindow window(QApplication::arguments().value(1));
    window.show();
    window.activateWindow();
    return QApplication::exec();
}
