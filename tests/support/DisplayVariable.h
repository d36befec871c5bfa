#pragma once
// Sets DISPLAY (or unsets it, for null) for one test and puts the old value
// back when it goes out of scope.

#include <cstdlib>
#include <string>

namespace ZindraTest
{

class DisplayVariable
{
public:
    explicit DisplayVariable(const char* value)
    {
        if (const char* old = std::getenv("DISPLAY")) mOld = old, mHad = true;
        if (value != nullptr)
            setenv("DISPLAY", value, 1);
        else
            unsetenv("DISPLAY");
    }
    ~DisplayVariable()
    {
        if (mHad)
            setenv("DISPLAY", mOld.c_str(), 1);
        else
            unsetenv("DISPLAY");
    }
    DisplayVariable(const DisplayVariable&) = delete;
    DisplayVariable& operator=(const DisplayVariable&) = delete;

private:
    std::string mOld;
    bool mHad = false;
};

} // namespace ZindraTest
