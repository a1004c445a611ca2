#include <QApplication>
#include <QTextStream>
#include <QWidget>

// The baseline of the start-up measurement: a bare Qt Widgets window of the client's size that
// prints "first frame" once it has been painted, and quits.
class BareWindow : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        if (reported_) return;
        reported_ = true;
        QMetaObject::invokeMethod(
            qApp,
            [] {
                QTextStream(stdout) << "first frame" << Qt::endl;
                QApplication::quit();
            },
            Qt::QueuedConnection);
    }

private:
    bool reported_ = false;
};

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    BareWindow window;
    window.resize(375, 667);
    window.show();
    return QApplication::exec();
}
