// The least a Qt 6 window can be: one label in the calculator's font. The
// start-up benchmark measures Tessolva against it.

#include <QApplication>
#include <QFont>
#include <QLabel>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QFont::insertSubstitutions(QStringLiteral("宋体"), {QStringLiteral("AR PL UMing CN")});
    QLabel label(QStringLiteral("LabelLo"));
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(12);
    label.setFont(font);
    label.setWindowTitle(QStringLiteral("Minimal"));
    label.resize(430, 219);
    label.show();
    return QApplication::exec();
}
