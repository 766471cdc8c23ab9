#pragma once

#include <exception>
#include <string>

// The failure that ends an action and reaches the error box. The message is a text buffer
// (Windows-1252 bytes), shown to the user as it stands.
class Exception : public std::exception
{
public:
    explicit Exception(std::string message);

    const char *what() const noexcept override;
    const std::string &message() const noexcept { return m_message; }

private:
    std::string m_message;
};
