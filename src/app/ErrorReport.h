#pragma once

#include <QString>
#include <exception>
#include <functional>

class QWidget;

namespace yoklama {

// The application's report of an exception that escaped a handler: a message box
// with the exception's message. The application keeps running.
void reportException(QWidget* parent, const std::exception& e);
void reportException(QWidget* parent, const QString& message);

// Tests replace the message box; returns the previous reporter.
using ExceptionReporter = std::function<void(QWidget*, const QString&)>;
ExceptionReporter setExceptionReporter(ExceptionReporter reporter);

} // namespace yoklama
