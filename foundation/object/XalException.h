#pragma once
// The program's exceptions. EXalError and its kinds are recoverable: a caller that can go on
// (skip a file, refuse a save, drop a peer) catches them. The quit exceptions are not
// errors: they end the game through the main loop and must never be swallowed by a handler
// of recoverable errors, so they do not derive from EXalError.

#include <stdexcept>
#include <string>

class EXalException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A recoverable failure.
class EXalError : public EXalException {
public:
    using EXalException::EXalException;
};

// A read or a decoding of bytes that came from outside (a file, a save, a peer) failed:
// the data is wrong, the program is not.
class EXalReadError : public EXalError {
public:
    using EXalError::EXalError;
};

// A write of a file or a stream failed.
class EXalWriteError : public EXalError {
public:
    using EXalError::EXalError;
};

// Ends the game in order. Code 1: the graphic settings are known to work and are recorded as
// the last good ones; code 0: the next start offers to go back to the last good ones. The
// failure mark says the quit follows a failure (a critical failure, an Abort after an error):
// the process then ends with a non-zero status, whatever the code.
class EQuitGame : public EXalException {
public:
    explicit EQuitGame(const std::string& message, int code = 0, bool failure = false)
        : EXalException(message), FCode(code), FFailure(failure) {}
    int Code() const { return FCode; }
    bool IsFailure() const { return FFailure; }
    // The process exit status the quit asks for.
    int ExitStatus() const { return FFailure ? 1 : 0; }

private:
    int FCode;
    bool FFailure;
};

// The user chose to abort after a failure of the 3D device; the main loop offers a panic
// save and then quits.
class EQuitGamePanicSave : public EXalException {
public:
    using EXalException::EXalException;
};

[[noreturn]] void XalRaiseReadError(const std::string& what);
[[noreturn]] void XalRaiseWriteError(const std::string& what);
