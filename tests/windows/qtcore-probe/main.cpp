// Prints what a static Qt Core for Windows must get right for the console
// program: options parsed from a UTF-16 command line, Turkish letters kept,
// numbers and dates in Turkish from Qt's own locale data. The output is UTF-8
// written as bytes, so the caller compares it exactly.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDate>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <cstdio>

namespace {

void printLine(const QString& text) {
    const QByteArray bytes = (text + QLatin1Char('\n')).toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);

    QCommandLineParser parser;
    const QCommandLineOption nameOption(QStringLiteral("ad"), QStringLiteral("Ad"), QStringLiteral("ad"));
    const QCommandLineOption numberOption(QStringLiteral("sayı"), QStringLiteral("Sayı"),
                                          QStringLiteral("sayı"));
    parser.addOption(nameOption);
    parser.addOption(numberOption);
    parser.addPositionalArgument(QStringLiteral("diğerleri"), QStringLiteral("Diğer değerler"));
    // parse(), not process(): a Windows program's process() shows its errors
    // in a message box when no console is attached.
    if (!parser.parse(app.arguments())) {
        const QByteArray error = (parser.errorText() + QLatin1Char('\n')).toUtf8();
        std::fwrite(error.constData(), 1, static_cast<size_t>(error.size()), stderr);
        return 2;
    }

    const QLocale turkish(QLocale::Turkish, QLocale::Turkey);
    const QString name = parser.value(nameOption);
    bool ok = false;
    const double number = parser.value(numberOption).toDouble(&ok);

    printLine(QStringLiteral("ad: ") + name);
    printLine(QStringLiteral("büyük: ") + name.toUpper());
    printLine(QStringLiteral("sayı: ") + (ok ? turkish.toString(number, 'f', 2) : QStringLiteral("?")));
    printLine(QStringLiteral("tarih: ") +
              turkish.toString(QDate(2026, 12, 16), QStringLiteral("d MMMM yyyy dddd")));
    printLine(QStringLiteral("diğerleri: ") + parser.positionalArguments().join(QLatin1Char('|')));
    printLine(QStringLiteral("uzunluk: ") + QString::number(name.size()));
    return 0;
}
