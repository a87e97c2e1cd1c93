#pragma once

#include <QString>
#include <cstdio>
#include <string>
#include <vector>

namespace yoklama::cli {

// The template of the enrolment panel as a file: one number a line, as the
// window's memo shows it.

// Why the file cannot take a template read from a terminal, checked before the
// terminal is reached (anything there but a regular file, a file this user may
// not write, a folder that is not there), or empty.
std::string templateOutputRefusal(const QString& file);

// The lines of a template file, or of in when no file is given (a line end of
// CR LF or LF; a UTF-8 signature in front is no part of the first line), or
// why it cannot be read. Refused: anything but a regular file, a file that is
// not there, more than a template could ever be.
struct TemplateText {
    std::vector<std::string> lines;
    std::string error; // empty when read
};
TemplateText readTemplate(const QString* file, std::FILE* in);

// Writes the lines, each with its line end, whole into a new file that then
// takes the name, so that the old file stays as it was when anything fails.
// The error naming the file, or empty.
std::string writeTemplateFile(const QString& file, const std::vector<std::string>& lines);
// The same lines on a stream (standard output); the error, or empty.
std::string writeTemplate(std::FILE* out, const std::vector<std::string>& lines);

} // namespace yoklama::cli
