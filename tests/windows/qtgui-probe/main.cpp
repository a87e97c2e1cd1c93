// A label naming the picture formats the toolkit reads. Only its link
// matters: the build script builds it and does not run it.
#include <QApplication>
#include <QImageReader>
#include <QLabel>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QLabel label(QStringLiteral("Şifre: %1").arg(QImageReader::supportedImageFormats().join(' ')));
    label.show();
    return QApplication::exec();
}
