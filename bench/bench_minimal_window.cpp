// The reference of bench/gui-bench: a Qt widgets program that shows one
// window of the main window's size holding one label, which it updates once a
// second (as the status page updates its connection time), and does nothing
// else, started like the GUI (Qt's defaults, no environment of ours). It
// prints "[ms] window-shown" on its window's first show, as tools/guidrive
// does, and quits at the end of its standard input.
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QSocketNotifier>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>
#include <unistd.h>

namespace {

class ShownReporter : public QObject
{
public:
    explicit ShownReporter(const QElapsedTimer &clock)
        : m_clock(clock)
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            std::printf("[%lld] window-shown\n", static_cast<long long>(m_clock.elapsed()));
            std::fflush(stdout);
            watched->removeEventFilter(this);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    const QElapsedTimer &m_clock;
};

// "00:00:07": the seconds since the start, as a connection time reads.
QString clockText(qint64 seconds)
{
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

int main(int argc, char *argv[])
{
    QElapsedTimer clock;
    clock.start();
    QApplication application(argc, argv);
    ShownReporter reporter(clock);
    QWidget window;
    window.installEventFilter(&reporter);
    window.resize(787, 602);
    QLabel label(clockText(0));
    QVBoxLayout layout(&window);
    layout.addWidget(&label, 0, Qt::AlignCenter);
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&label, &clock] { label.setText(clockText(clock.elapsed() / 1000)); });
    ticker.start(1000);
    window.show();
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&input] {
        char buffer[256];
        if (read(STDIN_FILENO, buffer, sizeof buffer) <= 0) {
            input.setEnabled(false);
            QCoreApplication::quit();
        }
    });
    return QApplication::exec();
}
