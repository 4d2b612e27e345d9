#pragma once

// The Qt side of each neutral class, shared by the back end and its test driver.

#include "widgets/Application.h"

#include <QApplication>
#include <QFont>
#include <QString>
#include <QWidget>
#include <memory>
#include <string>
#include <string_view>

namespace widgets {

inline QString ToQt(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::string FromQt(const QString& text) {
    return text.toUtf8().toStdString();
}

inline QFont ToQt(const TFont& font) {
    QFont qfont(ToQt(font.Name));
    qfont.setPixelSize(font.PixelHeight);
    return qfont;
}

inline TFont FromQt(const QFont& font) {
    return {FromQt(font.family()), font.pixelSize()};
}

struct TControl::TPeer {
    QWidget* Widget; // owned by the form's window
};

struct TForm::TPeer {
    std::unique_ptr<QWidget> Window;
};

struct TApplication::TPeer {
    // QApplication keeps references to these for its whole life.
    int Argc = 1;
    char Name[9] = "Tessolva";
    char* Argv[2] = {Name, nullptr};
    QApplication Application{Argc, Argv};
};

} // namespace widgets
