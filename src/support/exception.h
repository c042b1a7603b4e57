#pragma once
#include <QString>
#include <exception>
#include <string>

namespace nvx {

// Every failure of the program is an exception whose message is the German
// text to show the user.
class Exception : public std::exception {
public:
    explicit Exception(QString message) : m_message(std::move(message)), m_utf8(m_message.toStdString()) { }
    const QString& message() const noexcept { return m_message; }
    const char* what() const noexcept override { return m_utf8.c_str(); }

private:
    QString m_message;
    std::string m_utf8;
};

// A value that cannot be converted (a number, a date, a character outside
// Windows-1252).
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// The German message of any exception: ours carry it, others give what().
QString ExceptionMessage(const std::exception& e);

} // namespace nvx
