#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTextStream>
#include <QVBoxLayout>
#include <QWidget>

// The baselines of the start-up measurement: a bare Qt Widgets window of the client's size that
// prints "first frame" once it has been painted, and quits; with `--text`, the window shows a label
// and a line edit with text, so that it pays for the fonts (the font database, fontconfig and a
// face) as any first screen with text does.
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
    if (application.arguments().contains(QStringLiteral("--text"))) {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(new QLabel(QStringLiteral("Sign in"), &window));
        auto* field = new QLineEdit(&window);
        field->setPlaceholderText(QStringLiteral("Email"));
        layout->addWidget(field);
        layout->addStretch();
    }
    window.show();
    return QApplication::exec();
}
