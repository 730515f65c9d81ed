#pragma once
// The operators of the data language. The parser folds an operation whose operands are
// literals or constants; the memory phase evaluates one whose operand names a member, a group
// symbol or another operation. Both go through QDLApplyOperator, so a text gives the same value,
// the same error or the same message whichever way it is written.
//
// Integers of any width are computed exactly in 64 bits: the result is a 32-bit integer when it
// fits there, else a 64-bit one; a result beyond 64 bits, a division by zero and the most
// negative value div -1 are errors, never a wrapped value. div truncates toward zero and %
// keeps the sign of the dividend. An integer with a float gives a float (extended precision).

#include <cstdint>
#include <string>

class TSuperXalObject;

enum TEnumOperationKind : uint8_t {
    OP_PLUS = 0,
    OP_MINUS = 1,
    OP_MULT = 2,
    OP_DIV = 3,
    OP_MOD = 4,
    OP_AND = 5,
    OP_OR = 6,
    OP_NOT = 7,  // of the first operand only
};

// One operand, or one result, as the operators see it.
struct TQDLOperand {
    enum TKind : uint8_t { Other, Integer, Float, String, Boolean };
    TKind Kind = Other;
    int64_t Int = 0;
    long double FloatValue = 0;
    bool Bool = false;
    std::string Text;

    // The operand a typed value stands for (integer, 64-bit integer, float, string, boolean);
    // Other for anything else and for nil.
    static TQDLOperand FromValue(const TSuperXalObject* v);
    // True when an integer result fits a 32-bit integer.
    bool FitsInt32() const { return Int >= INT32_MIN && Int <= INT32_MAX; }
};

// The result of `op` over `a` and `b` (`b` unused by OP_NOT); Kind Other when the operator does
// not take operands of these kinds. Raises EQDLValueError for the integer errors above.
TQDLOperand QDLApplyOperator(uint8_t op, TQDLOperand a, const TQDLOperand& b);

// The message for operands the operator does not take. `first` and `second` describe them as
// the memory phase does ("[name] de type [class]" or "nil").
std::string QDLIncompatibleOperandsMessage(uint8_t op, const std::string& first, const std::string& second);

// "+", "-", "*", "div", "%", "and", "or", "not".
const char* QDLOperatorText(uint8_t op);
