/*
 * Evaluates one operator over operands that carry a kind tag and a plain value. FromValue turns a
 * typed object into such an operand, QDLApplyOperator picks the rule from the two kinds, and the
 * helpers do the arithmetic. A kind mismatch is not raised here: it comes back as Other, and the
 * caller can then build the text with QDLIncompatibleOperandsMessage.
 */
#include "qdl/model/QDLOperators.h"

#include "qdl/model/XALBObjects.h"
#include "qdl/parsing/ClassCast.h"

// Both integer widths become the same Integer kind, so the operand's original width is lost and
// the caller chooses the result's width from its value. A value that matches no cast leaves Kind
// at Other.
TQDLOperand TQDLOperand::FromValue(const TSuperXalObject* v) {
    TQDLOperand r;
    if (auto* i = XalClassCast<TXALBInteger>(v)) {
        r.Kind = Integer;
        r.Int = i->FValue;
    } else if (auto* j = XalClassCast<TXALBInt64>(v)) {
        r.Kind = Integer;
        r.Int = j->FValue;
    } else if (auto* f = XalClassCast<TXALBExtended>(v)) {
        r.Kind = Float;
        r.FloatValue = f->FValue;
    } else if (auto* s = XalClassCast<TXALBString>(v)) {
        r.Kind = String;
        r.Text = s->FValue;
    } else if (auto* b = XalClassCast<TXALBBoolean>(v)) {
        r.Kind = Boolean;
        r.Bool = b->FValue;
    }
    return r;
}

namespace {
// The builtins report overflow instead of wrapping. For div and modulo the flag stays false, so
// the division errors have to come from QDLInt64Div and QDLInt64Mod themselves.
int64_t IntegerOperation(uint8_t op, int64_t x, int64_t y) {
    int64_t z = 0;
    bool overflow = false;
    switch (op) {
        case OP_PLUS: overflow = __builtin_add_overflow(x, y, &z); break;
        case OP_MINUS: overflow = __builtin_sub_overflow(x, y, &z); break;
        case OP_MULT: overflow = __builtin_mul_overflow(x, y, &z); break;
        case OP_DIV: z = QDLInt64Div(x, y); break;
        default: z = QDLInt64Mod(x, y); break;
    }
    if (overflow) throw EQDLValueError("64-bit integer overflow: " + std::to_string(x) + " and " + std::to_string(y));
    return z;
}

long double FloatOperation(uint8_t op, long double x, long double y) {
    switch (op) {
        case OP_PLUS: return x + y;
        case OP_MINUS: return x - y;
        case OP_MULT: return x * y;
        default: return x / y;
    }
}

// Every kind but Float is read through Int, so the caller must first have checked that the operand
// is a number.
long double AsFloat(const TQDLOperand& o) { return o.Kind == TQDLOperand::Float ? o.FloatValue : static_cast<long double>(o.Int); }
}  // namespace

// `a` is taken by value so that a concatenation can reuse its buffer. `r` starts as Other, and
// each mismatch simply returns it untouched.
TQDLOperand QDLApplyOperator(uint8_t op, TQDLOperand a, const TQDLOperand& b) {
    using K = TQDLOperand;
    TQDLOperand r;
    const bool numbers = (a.Kind == K::Integer || a.Kind == K::Float) && (b.Kind == K::Integer || b.Kind == K::Float);
    switch (op) {
        case OP_PLUS:
            // Only two strings concatenate; a string with a number falls through, matches neither
            // numeric branch and gives Other.
            if (a.Kind == K::String && b.Kind == K::String) {
                r.Kind = K::String;
                r.Text = std::move(a.Text);
                r.Text += b.Text;
                return r;
            }
            [[fallthrough]];
        case OP_MINUS:
        case OP_MULT:
        case OP_DIV:
            // Two integers stay integers, one float makes the result a float: 7 div 2 gives 3, but
            // 7 div 2.0 gives 3.5.
            if (a.Kind == K::Integer && b.Kind == K::Integer) {
                r.Kind = K::Integer;
                r.Int = IntegerOperation(op, a.Int, b.Int);
            } else if (numbers) {
                r.Kind = K::Float;
                r.FloatValue = FloatOperation(op, AsFloat(a), AsFloat(b));
            }
            return r;
        case OP_MOD:
            // Modulo has no float form, so 7 % 2.0 gives Other.
            if (a.Kind == K::Integer && b.Kind == K::Integer) {
                r.Kind = K::Integer;
                r.Int = IntegerOperation(op, a.Int, b.Int);
            }
            return r;
        case OP_AND:
        case OP_OR:
            if (a.Kind == K::Boolean && b.Kind == K::Boolean) {
                r.Kind = K::Boolean;
                r.Bool = op == OP_AND ? (a.Bool && b.Bool) : (a.Bool || b.Bool);
            }
            return r;
        case OP_NOT:
            if (a.Kind == K::Boolean) {
                r.Kind = K::Boolean;
                r.Bool = !a.Bool;
            }
            return r;
        default: return r;
    }
}

const char* QDLOperatorText(uint8_t op) {
    switch (op) {
        case OP_PLUS: return "+";
        case OP_MINUS: return "-";
        case OP_MULT: return "*";
        case OP_DIV: return "div";
        case OP_MOD: return "%";
        case OP_AND: return "and";
        case OP_OR: return "or";
        default: return "not";
    }
}

std::string QDLIncompatibleOperandsMessage(uint8_t op, const std::string& first, const std::string& second) {
    switch (op) {
        case OP_MOD: return "Modulo de deux types non compatibles !";
        case OP_AND: return "AND entre deux types non compatibles !";
        case OP_OR: return "OR entre deux types non compatibles !";
        case OP_NOT: return "NOT d'un type non compatible : " + first;
        default: return "Combinaison de deux types non compatibles: : " + first + QDLOperatorText(op) + second;
    }
}
