#pragma once

#include <atomic>
#include <exception>
#include <string>

// Root of every failure the program's own code throws. The text is composed once, when the
// exception is built: "(<n>) [Tandor]: <sentence>", n counting every exception of the process.
// Only subclasses can be built; catch by reference.
class ATandorException : public std::exception
{
public:
    virtual ~ATandorException() = 0;

    const char* what() const noexcept override;

    // Number of exceptions built so far in this process.
    static std::atomic<unsigned long> sCount;
    // "[Tandor]".
    static const std::string sPrefix;

protected:
    explicit ATandorException(const std::string& sentence);

    // Adds a subclass's fixed suffix to the composed text.
    void AppendToMessage(const char* suffix) noexcept;

private:
    std::string fMessage;
};
