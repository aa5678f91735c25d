// The native engine's load + edit + save of a few states, for the browser edition's benchmark to
// compare with (bench/web_bench.mjs does the same in the page): medians over ROUNDS, in
// microseconds, one line per state: "NAME MICROSECONDS".
//   same_edit_bench FIXTURES FOLDER ROUNDS
#include "core/editor_state.h"
#include "games/game_editors.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace korvalla;

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: same_edit_bench FIXTURES FOLDER ROUNDS\n");
        return 2;
    }
    const std::string fixtures = argv[1], folder = argv[2];
    const int rounds = std::stoi(argv[3]);
    struct Case {
        const char* name;
        const char* editor;
        std::vector<char> bytes;
    };
    std::vector<Case> cases{{"plain-nesticle", "Nes1", std::vector<char>(0x2800, 3)}};
    for (const auto& [file, editor] : {std::pair{"retroarch-snes9x.state", "Snes2"}, std::pair{"fceux.fc0", "Nes1"}}) {
        std::ifstream in(fixtures + "/" + file, std::ios::binary);
        cases.push_back({file, editor, {std::istreambuf_iterator<char>(in), {}}});
    }
    for (const Case& c : cases) {
        const std::string path = folder + "/same-edit-" + c.name;
        std::vector<double> times;
        for (int round = 0; round < rounds; ++round) {
            std::ofstream(path, std::ios::binary).write(c.bytes.data(), static_cast<std::streamsize>(c.bytes.size()));
            const auto start = std::chrono::steady_clock::now();
            EditorState state(gameEditor(c.editor));
            if (state.load(path, MissingFile::Refuse).kind != Outcome::Kind::Done)
                return 1;
            state.setFieldText(0, "7");
            if (state.save().kind != Outcome::Kind::Done)
                return 1;
            times.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
        }
        std::remove(path.c_str());
        std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
        std::printf("%s %.1f\n", c.name, times[times.size() / 2]);
    }
}
