#include "core/live/live_store.h"

#include "core/live/game_session.h"

namespace korvalla {

namespace {

// Bytes this close together are read in one request: a request costs more than the few bytes
// between them.
constexpr std::size_t joinedGap = 32;

std::size_t ramIndex(const Console& console, Offset offset)
{
    const std::optional<std::size_t> index = console.workRamIndex(offset);
    if (!index)
        throw LiveError("The console's work RAM does not hold the offset " + offsetText(offset));
    return *index;
}

// Joins only bytes that touch, since a write across a gap would overwrite bytes nobody named:
// indexes 5, 6 and 8 give one run at 5 and one at 8. This relies on the map's rising order.
std::vector<RamRun> runsOf(const std::map<std::size_t, Byte>& bytes)
{
    std::vector<RamRun> runs;
    for (const auto& [index, value] : bytes) {
        if (runs.empty() || runs.back().first + runs.back().bytes.size() != index)
            runs.push_back({index, {}});
        runs.back().bytes.push_back(value);
    }
    return runs;
}

std::vector<RamSpan> spansOf(const std::map<std::size_t, Byte>& bytes)
{
    std::vector<RamSpan> spans;
    for (const auto& entry : bytes) {
        const std::size_t index = entry.first;
        // The difference is the number of bytes lying between. After a span of index 10 alone,
        // index 43 has 32 between and joins it, which makes the count 34; index 44 would start a
        // new span.
        if (!spans.empty() && index - (spans.back().first + spans.back().count) <= joinedGap)
            spans.back().count = index - spans.back().first + 1;
        else
            spans.push_back({index, 1});
    }
    return spans;
}

// The bytes of `spans` that `bytes` names.
std::map<std::size_t, Byte> pick(const std::map<std::size_t, Byte>& bytes, const std::vector<RamSpan>& spans,
                                 const std::vector<std::vector<Byte>>& read)
{
    std::map<std::size_t, Byte> picked;
    for (std::size_t i = 0; i < spans.size(); ++i)
        for (std::size_t k = 0; k < spans[i].count; ++k)
            if (bytes.count(spans[i].first + k))
                picked[spans[i].first + k] = read[i][k];
    return picked;
}

}  // namespace

LiveStore::LiveStore(RunningGame game) : game_(std::move(game)) {}

std::vector<Byte> LiveStore::read(const std::vector<ByteField>& fields)
{
    try {
        std::map<std::size_t, Byte> wanted;
        for (const ByteField& field : fields)
            wanted[ramIndex(game_.console(), field.offset)] = 0;
        const std::vector<RamSpan> spans = spansOf(wanted);
        GameSession session(game_);
        const std::map<std::size_t, Byte> held = pick(wanted, spans, session.read(spans));
        std::vector<Byte> bytes;
        for (const ByteField& field : fields)
            bytes.push_back(held.at(ramIndex(game_.console(), field.offset)));
        return bytes;
    } catch (const LiveError& error) {
        throw SourceError(std::string(error.what()) + ".");
    }
}

// The groups' writes end as they would in a file: a later write of a byte wins. Sent together,
// they reach the game between two of its frames.
Outcome LiveStore::save(const WriteGroups& groups)
{
    std::map<std::size_t, Byte> bytes;
    try {
        // All offsets are turned into indexes before a session opens, so one outside the work RAM
        // stops the save before anything is sent.
        groups.forEach([&](auto writes, bool) {
            writes([&](Offset offset, Byte value) { bytes[ramIndex(game_.console(), offset)] = value; });
        });
    } catch (const LiveError& error) {
        return {Outcome::Kind::Failed, std::string(error.what()) + ". Nothing was written."};
    }
    return write(bytes, " Nothing was written.", false);
}

Outcome LiveStore::undo()
{
    // Needs a record, so call this only while canUndo() is true. It is a copy because lastSave_
    // may be reset, here or in write, while record.before is still in use.
    const SaveRecord record = *lastSave_;
    try {
        const std::vector<RamSpan> spans = spansOf(record.after);
        GameSession session(game_);
        const std::map<std::size_t, Byte> now = pick(record.after, spans, session.read(spans));
        // Undoing over bytes that the game has set since would destroy its newer values. The
        // record is dropped as it can no longer apply, whereas a LiveError here keeps it for
        // another try.
        if (now != record.after) {
            lastSave_.reset();
            return {Outcome::Kind::Failed, "Could not undo the save into " + game_.description() +
                                               ": the game has changed those bytes since (it went on). Nothing was written."};
        }
    } catch (const LiveError& error) {
        return {Outcome::Kind::Failed, std::string(error.what()) + ". The save was not undone."};
    }
    return write(record.before, " The save was not undone.", true);
}

Outcome LiveStore::write(const std::map<std::size_t, Byte>& bytes, const std::string& nothingWritten, bool undoing)
{
    const Console& console = game_.console();
    const std::vector<RamSpan> spans = spansOf(bytes);
    std::map<std::size_t, Byte> before;
    GameSession::Written written;
    try {
        GameSession session(game_);
        // Filled once the first read has worked; the catch below takes that as the sign that the
        // writing had begun.
        before = pick(bytes, spans, session.read(spans));
        written = session.writeThenRead(runsOf(bytes), spans);
    } catch (const LiveError& error) {
        // Writes that were sent may have taken: the game then holds them, and nothing records them.
        const bool sent = !before.empty();
        if (sent)
            lastSave_.reset();
        return {Outcome::Kind::Failed, std::string(error.what()) +
                                           (sent ? ". The writes were sent; what the game holds now is not known."
                                                 : "." + nothingWritten)};
    }
    const std::map<std::size_t, Byte> after = pick(bytes, spans, written.readBack);
    std::size_t missed = 0;
    std::string first;
    for (const auto& [index, value] : bytes) {
        // The bytes read back decide, not the refusals, which only add words to the message.
        if (after.at(index) == value)
            continue;
        if (missed++ == 0)
            first = shownAddress(console, index) + " holds " + std::to_string(after.at(index)) + ", not " + std::to_string(value);
    }
    const bool changed = after != before;
    // An undo that took is done; one that took in part can be tried again.
    if (!undoing || missed == 0)
        lastSave_.reset();
    // `after` is what the game held, not what was asked for. If a byte held 5, the save wanted 9
    // and the game then shows 7, the record keeps 5 and 7: undo expects to find 7 and writes 5.
    if (changed && !undoing)
        lastSave_ = SaveRecord{before, after};
    // lastSave_ is still set here, because an undo with missed bytes does not reset it. The next
    // try compares the game with `after`, so it must hold what this try left behind.
    if (changed && undoing && missed > 0)
        lastSave_->after = after;

    // A refused write of a byte that held its value already leaves the game as the save wants it.
    if (missed == 0)
        return {Outcome::Kind::Done, {}};
    std::string message = "The running game (" + game_.description() + ") did not take " +
                          std::to_string(missed) + " of the " + std::to_string(bytes.size()) + " bytes " +
                          (undoing ? "the undo wrote" : "the save wrote");
    message += " (" + first + ")";
    if (!written.refusals.empty()) {
        message += "; the emulator refused the writes at ";
        for (std::size_t i = 0; i < written.refusals.size(); ++i)
            message += (i ? ", " : "") + written.refusals[i];
    }
    message += ".";
    if (!changed)
        message += nothingWritten;
    else if (!undoing)
        message += " Undo Save puts back the bytes it changed.";
    return {Outcome::Kind::Failed, message};
}

std::unique_ptr<StateStore> connectToGame(const std::string& address, const EditorDefinition& definition,
                                          std::chrono::milliseconds wait)
{
    try {
        return std::make_unique<LiveStore>(RunningGame::find(address, *definition.console, definition.caption, wait));
    } catch (const LiveError& error) {
        throw SourceError(std::string(error.what()) + ".");
    }
}

}  // namespace korvalla
