// The asset baker: orrivane_bake --assets <assets folder> --out <Resources folder> [--fonts <node_modules>]
#include <cstdio>
#include <cstring>

#include "bake/baker.h"

int main(int argc, char** argv)
{
    Bake::BakeOptions options;
    // Options come in name and value pairs; the bound keeps argv[i + 1] a real argument, and a
    // repeated option overrides the earlier one.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--assets") == 0) {
            options.assets = argv[i + 1];
        } else if (std::strcmp(argv[i], "--out") == 0) {
            options.output = argv[i + 1];
        } else if (std::strcmp(argv[i], "--fonts") == 0) {
            options.fontModules = argv[i + 1];
        } else {
            std::fprintf(stderr, "bake: unknown option %s\n", argv[i]);
            return 2;
        }
    }
    // The program name counts too, so complete pairs make argc odd; an even count means a last
    // option without its value, which the loop skipped.
    if (options.assets.empty() || options.output.empty() || argc % 2 == 0) {
        std::fprintf(stderr, "usage: orrivane_bake --assets <folder> --out <folder> [--fonts <node_modules>]\n");
        return 2;
    }
    return Bake::RunBake(options) ? 0 : 1;
}
