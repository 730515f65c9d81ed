#pragma once
// The value kinds of the data language, in one table. A kind exists three times: as a typed
// value (XALBObjects.h), as the in-memory value of a parsed document (MemQDLBase.h) and as the
// parse-tree node the parser reduces it to (QDLNode.h). The declarations of the in-memory
// classes, their registration and the conversions between node and in-memory value are all
// generated from this table, so a new kind is one more row (and its own text and property
// rules).
//
// Rows are in registration order: a new kind goes last.
//
// X(Kind, TypedClass, MemClass, NodeClass, ValueField, NodeField, Conv, ToMem, Raw)
//   ValueField  the typed value's payload member; NodeField the node's.
//   Conv        Plain:  node and in-memory value copy the payload both ways;
//               ToNode: only the in-memory value to node direction is generic (the node
//                       stands for several kinds and picks one itself);
//               Own:    both directions are written by hand (no node, or a node owning its value).
//   ToMem       Yes when TXALBBase::ToMemNode answers a copy of the in-memory class.
//   Raw         Yes when no published property carries the payload: the typed class's
//               CopyRawFrom copies it for Clone.

#include <algorithm>
#include <cstddef>

#define XAL_QDL_VALUE_KINDS(X)                                                                                       \
    X(Integer, TXALBInteger, TMemXALBInteger, TQDLIntegerDecNode, FValue, Value, ToNode, Yes, No)                    \
    X(Extended, TXALBExtended, TMemXALBExtended, TQDLFloatNode, FValue, Value, Plain, Yes, Yes)                      \
    X(Boolean, TXALBBoolean, TMemXALBBoolean, TQDLBooleanNode, FValue, Value, Plain, Yes, No)                        \
    X(String, TXALBString, TMemXALBString, TQDLStringNode, FValue, Text, Plain, Yes, No)                             \
    X(Date, TXALBDate, TMemXALBDate, TQDLDateNode, FValue, Value, Plain, Yes, No)                                    \
    X(Vector, TXALBVector, TMemXALBVector, TQDLVectorNode, FValue, Value, Plain, Yes, Yes)                           \
    X(RGB, TXALBRGB, TMemXALBRGB, TQDLRGBNode, FValue, C, Plain, No, Yes)                                            \
    X(RGBA, TXALBRGBA, TMemXALBRGBA, TQDLRGBANode, FValue, C, Plain, No, No)                                         \
    X(Vertex, TXALBVertex, TMemXALBVertex, TQDLVertexNode, FValue, Words, Plain, No, Yes)                            \
    X(TripleInteger, TXALBTripleInteger, TMemXALBTripleInteger, TQDLTripleIntegerNode, FValue, V, Plain, No, Yes)   \
    X(D3DRGB, TXALD3DColorNoAlpha, TMemXALBD3DRGB, TQDLD3DRGBNode, FColor, Color, Plain, No, Yes)                   \
    X(D3DRGBA, TXALD3DColor, TMemXALBD3DRGBA, TQDLD3DRGBANode, FColor, Color, Plain, No, Yes)                       \
    X(Matrix4x4, TXALBMatrix4x4, TMemXALBMatrix4x4, TQDLNode, FValue, None, Own, No, Yes)                            \
    X(BytePacket, TXALBBytePacket, TMemBytePacket, TQDLBytePacketNode, FValue, None, Own, No, No)                   \
    X(Int64, TXALBInt64, TMemXALBInt64, TQDLIntegerDecNode, FValue, Value, ToNode, Yes, No)

// Selects a piece of generated code by a column's value: XAL_QDL_IF_##Column##_##Value(code).
#define XAL_QDL_IF_CONV_Plain(...) __VA_ARGS__
#define XAL_QDL_IF_CONV_ToNode(...)
#define XAL_QDL_IF_CONV_Own(...)
#define XAL_QDL_IF_TONODE_Plain(...) __VA_ARGS__
#define XAL_QDL_IF_TONODE_ToNode(...) __VA_ARGS__
#define XAL_QDL_IF_TONODE_Own(...)
#define XAL_QDL_IF_TOMEM_Yes(...) __VA_ARGS__
#define XAL_QDL_IF_TOMEM_No(...)
#define XAL_QDL_IF_RAW_Yes(...) __VA_ARGS__
#define XAL_QDL_IF_RAW_No(...)

// The body of a generated conversion: a new `To` whose `ToField` receives a copy of `FromField`.
#define XAL_QDL_COPY_INTO(To, ToField, FromField) \
    {                                             \
        auto* r = XalNew<To>();                   \
        CopyQDLPayload(r->ToField, FromField);    \
        return r;                                 \
    }

// Copies a payload between node and value: scalars and structures by conversion, fixed arrays
// element by element.
template <class D, class S> void CopyQDLPayload(D& dst, const S& src) { dst = static_cast<D>(src); }
template <class T, std::size_t N> void CopyQDLPayload(T (&dst)[N], const T (&src)[N]) { std::copy(src, src + N, dst); }
