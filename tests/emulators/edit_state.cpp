// Edits a save state through a game's editor, as its window would, for the emulator tests:
//   edit_state GAME FILE [CONTROL=VALUE | CONTROL]...
// CONTROL=VALUE types VALUE into a field box or chooses the entry VALUE of the list; a bare CONTROL
// arms a cheat, each named as the game's window layout names it. Prints the format the editor read
// the file as, and exits 1 with the editor's message when the load or the save fails.
#include "core/editor_state.h"
#include "layouts/editors.h"

#include <cstdio>
#include <string>

using namespace korvalla;

namespace {

int failed(const Outcome& outcome)
{
    std::fprintf(stderr, "%s\n", outcome.message.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: edit_state GAME FILE [CONTROL=VALUE | CONTROL]...\n");
        return 2;
    }
    const layouts::Editor editor = layouts::findEditor(argv[1]);
    const EditorDefinition& game = editor.definition;
    EditorState state(game);
    if (const Outcome loaded = state.load(argv[2], MissingFile::Refuse); loaded.kind != Outcome::Kind::Done)
        return failed(loaded);
    for (int i = 3; i < argc; ++i) {
        const std::string edit = argv[i];
        const auto equals = edit.find('=');
        const std::string control = edit.substr(0, equals);
        bool known = false;
        const bool hasValue = equals != std::string::npos;
        for (std::size_t f = 0; f < game.fields.size(); ++f) {
            if (editor.layout.fieldBoxes[f] == control && hasValue) {
                state.setFieldText(f, edit.substr(equals + 1));
                known = true;
            }
        }
        for (std::size_t c = 0; c < game.cheats.size(); ++c) {
            if (editor.layout.cheatButtons[c] == control && !hasValue) {
                state.toggle(c);
                known = true;
            }
        }
        if (editor.layout.choiceList && editor.layout.choiceList == control && hasValue) {
            state.choose(edit.substr(equals + 1));
            known = true;
        }
        if (!known) {
            std::fprintf(stderr, "edit_state: %s has no control %s\n", game.id.c_str(), edit.c_str());
            return 2;
        }
    }
    if (const Outcome saved = state.save(); saved.kind != Outcome::Kind::Done)
        return failed(saved);
    std::printf("%s\n", state.format().c_str());
    return 0;
}
