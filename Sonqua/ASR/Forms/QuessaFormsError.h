#pragma once

#include <cstddef>
#include <string>

#include "Platform/Foundation/Error.h"

namespace sonqua {

// The forms scorer's error; equal when case and payload are.
class QuessaFormsError : public platform::Error {
public:
    enum class Case { invalidOptionCount, emptyOption, invalidModel, invalidOutput, emptyContext };

    static QuessaFormsError invalidOptionCount(std::size_t count);
    static QuessaFormsError emptyOption(std::size_t position);
    static QuessaFormsError invalidModel(std::string message);
    static QuessaFormsError invalidOutput(std::string message);
    static QuessaFormsError emptyContext();

    Case errorCase() const { return case_; }
    // The count or position of the first two cases.
    std::size_t number() const { return number_; }
    // The message of invalidModel and invalidOutput.
    const std::string& message() const { return message_; }

    friend bool operator==(const QuessaFormsError& left, const QuessaFormsError& right) {
        return left.case_ == right.case_ && left.number_ == right.number_ && left.message_ == right.message_;
    }

private:
    QuessaFormsError(Case errorCase, const std::string& description, std::size_t number, std::string message);

    Case case_;
    std::size_t number_ = 0;
    std::string message_;
};

} // namespace sonqua
