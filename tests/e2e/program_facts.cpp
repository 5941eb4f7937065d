// Prints what the end-to-end tests must know of the program as it was built, so that they do not
// keep copies of their own: the prompts in the order they are posed, and how long the result
// message ignores a dismissing key.

#include "ResultMessage.h"
#include "word_table.h"

#include <cstdio>
#include <string_view>

int main()
{
    std::printf("{\"prompts\": [");
    const char* separator = "";
    for (const std::string_view prompt : tapspire::kWordTable) {
        // Prompts are capitals and spaces, so nothing in them needs escaping in JSON.
        std::printf("%s\"%.*s\"", separator, static_cast<int>(prompt.size()), prompt.data());
        separator = ", ";
    }
    std::printf("], \"guard_ms\": %d}\n", tapspire::ResultMessage::kGuardMs);
    return 0;
}
