# Token definitions of QDL text: one lexical mode per "%mode" section, in table order.
#
# A line is: PATTERN  (NUMBER NAME | skip NUMBER)  [push MODE | pop]
# Patterns: "text" (exact), i"text" (letters a to z in any case), [classes] with ranges,
# \xNN, \n, \\ and [^...], grouping ( ), alternation |, and the postfix * + ?.
# <<SOT>> is the start-of-text pseudo-character every consumer delivers first.
# When two patterns accept the same characters, the earlier line wins; the longest match
# always wins over an earlier line.

%mode Main
<<SOT>>                                                     skip 51
[\x00-\x09\x0b-\x1f\x20!#&;>?\\^`|}~\x7f-\xff]              skip 51
# A lone "$", "/" or "@" is skipped: each is only the prefix of a longer token.
[$/@]                                                       skip 51
\n                                                          skip 64
"//"                                                        skip 61 push LineComment
"{"                                                         skip 62 push BraceComment
[0-9]+"."[0-9]+([Ee][+\-]?[0-9]+)?|[0-9]+[Ee][+\-]?[0-9]+  52 Float
"$"[0-9A-Fa-f]+                                             53 IntegerHexa
[0-9]+                                                      54 IntegerDec
"["                                                         56 [
"]"                                                         57 ]
","                                                         58 ,
"="                                                         59 =
":"                                                         60 :
"\""                                                        63 STRINGSTART push DoubleQuoted
"'"                                                         63 STRINGSTART push SingleQuoted
"("                                                         65 (
")"                                                         66 )
"+"                                                         67 +
"-"                                                         68 -
"*"                                                         69 *
"%"                                                         70 %
"**"                                                        71 **
i"or"                                                       72 or
i"and"                                                      73 and
i"not"                                                      74 not
i"div"                                                      75 /
i"HEADER"                                                   76 HEADER
i"end"                                                      77 end
i"DATE"                                                     78 DATE
i"AUTEURS"                                                  79 AUTEURS
i"COMMENTAIRE"                                              80 COMMENTAIRE
i"VERSION"                                                  81 VERSION
i"NAMESPACE"                                                82 NAMESPACE
i"PUBLIC"                                                   83 PUBLIC
i"PRIVATE"                                                  84 PRIVATE
i"object"                                                   85 OBJECT
"VECTOR"                                                    86 VECTOR
i"CONST"                                                    87 CONST
i"prototype"                                                88 prototype
i"TRUE"                                                     89 TRUE
i"FALSE"                                                    90 FALSE
i"STRINGLIST"                                               91 STRINGLIST
"VERTEX"                                                    92 VERTEX
"RGB"                                                       93 RGB
"RGBA"                                                      94 RGBA
"D3DRGB"                                                    95 D3DRGB
"D3DRGBA"                                                   96 D3DRGBA
"INTEGERLIST"                                               97 INTEGERLIST
"SINGLELIST"                                                98 SINGLELIST
"MATRIX_3x3"                                                99 MATRIX_3x3
"MATRIX_4x4"                                                100 MATRIX_4x4
"BYTEPACKET"                                                101 BYTEPACKET
"@"i"FATHERLINK""@"                                         102 FATHERLINK
i"template"                                                 103 template
"TRIPLEINT"                                                 104 tripleint
i"map"                                                      105 map
i"GroupPrototype"                                           106 GroupPrototype
i"inherited"                                                107 inherited
"GROUPE_SEMANTIQUE"                                         108 GROUPE_SEMANTIQUE
i"nil"                                                      109 nil
[A-Za-z_.<][A-Za-z0-9_./<>]*                                55 Name

%mode LineComment
<<SOT>>                                                     skip 51
[^\n]                                                       skip 110
\n                                                          skip 111 pop

%mode BraceComment
<<SOT>>                                                     skip 51
[^}\n]                                                      skip 112
\n                                                          skip 113
"}"                                                         skip 114 pop

%mode DoubleQuoted
<<SOT>>                                                     skip 51
[^"\n]+                                                     115 STRINGPART
"\"\""                                                      116 Hyphen
"\""                                                        117 STRINGEND pop

%mode SingleQuoted
<<SOT>>                                                     skip 51
[^']+                                                       115 STRINGPART
"''"                                                        118 APOS
"'"                                                         117 STRINGEND pop
