# usage: cmake -DINPUT=trigram_counts.txt -DOUTPUT=trigram_counts.cpp -P embed_trigrams.cmake
file(READ ${INPUT} bytes HEX)
string(REGEX REPLACE "(..)" "\\\\x\\1" bytes "${bytes}")
string(REPLACE "\\x0a" "\\x0a\"\n\"" bytes "${bytes}")
file(WRITE ${OUTPUT} "#include \"engine/trigrams.h\"\n\nconstinit const std::string_view kTrigramCounts =\n\"${bytes}\";\n")
