// orvo_archive_bench corpus FOLDER MEGABYTES
//     writes the benchmark corpus: source.txt (half: program text),
//     packed.bin (a quarter: bytes that do not compress, as in a file that is
//     compressed already) and records.bin (a quarter: binary records).
// orvo_archive_bench bigfile PATH MEGABYTES
//     writes one mixed file of that size, block by block.
// orvo_archive_bench small FOLDER COUNT
//     writes COUNT files of 1 to 8 KB (program text and binary records) in
//     subfolders of 200 files each.
// orvo_archive_bench primitives
//     prints the throughput of the block checksum and of Blowfish, and the
//     cost of one key schedule.

#include "archive/BlockChecksum.h"
#include "archive/TBlowFish.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

const char *const kWords[] = {
    "if",     "else",    "return",  "for",      "while",     "const",  "auto",      "int",   "QString", "std::vector",
    "void",   "class",   "public:", "private:", "namespace", "static", "TArchiver", "entry", "header",  "Size",
    "Name",   "DataEnd", "buffer",  "length",   "result",    "index",  "count",     "value", "options", "message",
    "folder", "path",    "=",       "==",       "+=",        "->",     "(",         ")",     "{",       "}",
    ";",      "0",       "1",       "nullptr",  "true",      "false",  "&&",        "||",
};

// Builds lines with an indent of 0 to 16 spaces in steps of four and 3 to 14 tokens, each followed
// by a space. A token is "name" plus a number from 0 to 4095 about one time in five (gen() % 5 ==
// 0); otherwise it is a word from kWords. About one line in seven also ends with a comment. A
// request of zero bytes writes nothing.
void writeText(FILE *f, std::size_t bytes, std::mt19937 &gen)
{
    std::string line;
    std::size_t written = 0;
    // The word range is taken from the size of kWords, so words can be added to or removed from
    // that table without changing this function.
    std::uniform_int_distribution<int> word(0, int(std::size(kWords)) - 1), len(3, 14), indent(0, 4), ident(0, 4095);
    while (written < bytes) {
        line.assign(std::size_t(indent(gen)) * 4, ' ');
        const int n = len(gen);
        for (int i = 0; i < n; ++i) {
            if (gen() % 5 == 0)
                line += "name" + std::to_string(ident(gen));
            else
                line += kWords[word(gen)];
            line += ' ';
        }
        if (gen() % 7 == 0)
            line += "// " + std::to_string(gen() % 100000) + " comment about the code above";
        line += '\n';
        // The last line is cut so that exactly `bytes` bytes are written, possibly in the middle
        // of a line and with no newline: with 10 bytes left and a 40-byte line, only the first 10
        // bytes go out.
        const std::size_t take = std::min(line.size(), bytes - written);
        std::fwrite(line.data(), 1, take, f);
        written += take;
    }
}

// Each pass fills 16384 words (64 KiB) straight from the generator. The last pass is cut to the
// bytes still owed. The words are written in the machine's byte order.
void writeRandom(FILE *f, std::size_t bytes, std::mt19937 &gen)
{
    std::vector<std::uint32_t> chunk(16384);
    std::size_t written = 0;
    while (written < bytes) {
        for (auto &w : chunk)
            w = gen();
        const std::size_t take = std::min(chunk.size() * 4, bytes - written);
        std::fwrite(chunk.data(), 1, take, f);
        written += take;
    }
}

// The ids restart at 1 on each call, so every records file or stretch counts from 1 on its own.
void writeRecords(FILE *f, std::size_t bytes, std::mt19937 &gen)
{
    // 64-byte records: an increasing id, a few small numbers, a date, a
    // code out of a short list, a price and padding.
    struct Record {
        std::uint32_t id;
        std::uint16_t kind, flags;
        std::int32_t amount, quantity;
        double date, price;
        char code[16];
        std::uint8_t padding[16];
    };
    // 4 + 2 + 2 + 4 + 4 + 8 + 8 + 16 + 16 = 64, so the assertion fails if the compiler adds any
    // padding between the fields.
    static_assert(sizeof(Record) == 64);
    // Indexed by kind (0 to 4). The longest code has 13 letters, so with its terminator it fits in
    // the 16-byte code field.
    const char *const codes[] = {"VENDA", "COMPRA", "DEVOLUCAO", "TRANSFERENCIA", "AJUSTE"};
    std::size_t written = 0;
    // Zeroed once before the loop. padding is never assigned, so it stays zero in every record.
    Record r{};
    for (std::uint32_t id = 1; written < bytes; ++id) {
        r.id = id;
        r.kind = std::uint16_t(gen() % 5);
        r.flags = std::uint16_t(gen() % 3);
        r.amount = std::int32_t(gen() % 100000);
        r.quantity = std::int32_t(gen() % 50);
        // The whole-day part grows by one for every 1000 ids through integer division, and a
        // random fraction of a day is added to it: id 2500 gives 45002 plus a fraction.
        r.date = 45000 + id / 1000 + double(gen() % 86400) / 86400.0;
        r.price = double(gen() % 1000000) / 100.0;
        // The field is cleared before each copy, so a short code never keeps letters from a longer
        // code written earlier.
        std::memset(r.code, 0, sizeof r.code);
        std::strcpy(r.code, codes[r.kind]);
        const std::size_t take = std::min(sizeof r, bytes - written);
        std::fwrite(&r, 1, take, f);
        written += take;
    }
}

// Opens the file for binary writing and truncates it. On failure it prints the system error with
// the path and exits with 1, so callers never receive a null handle.
FILE *create(const std::string &path)
{
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::perror(path.c_str());
        std::exit(1);
    }
    return f;
}

// All three files draw from one seeded generator in this order, so the same arguments give the
// same bytes, and reordering the calls changes the contents. records.bin gets what is left after
// the other two: 1 MiB splits into 524288, 262144 and 262144 bytes.
int corpus(const std::string &folder, std::size_t megabytes)
{
    const std::size_t total = megabytes << 20;
    std::mt19937 gen(20240601);
    FILE *f = create(folder + "/source.txt");
    writeText(f, total / 2, gen);
    std::fclose(f);
    f = create(folder + "/packed.bin");
    writeRandom(f, total / 4, gen);
    std::fclose(f);
    f = create(folder + "/records.bin");
    writeRecords(f, total - total / 2 - total / 4, gen);
    std::fclose(f);
    return 0;
}

// The file is written in 16 MiB stretches that cycle through text, random bytes and records. The
// last stretch is shorter: 40 MB gives 16 of text, 16 random and 8 of records. Zero megabytes
// gives an empty file.
int bigfile(const std::string &path, std::size_t megabytes)
{
    std::mt19937 gen(7);
    FILE *f = create(path);
    for (std::size_t mb = 0; mb < megabytes; mb += 16) {
        // Alternating stretches of text, random bytes and records.
        const std::size_t part = std::min<std::size_t>(16, megabytes - mb) << 20;
        switch ((mb / 16) % 3) {
        case 0:
            writeText(f, part, gen);
            break;
        case 1:
            writeRandom(f, part, gen);
            break;
        default:
            writeRecords(f, part, gen);
            break;
        }
    }
    std::fclose(f);
    return 0;
}

// File i goes into subfolder d(i / 200), and that subfolder is created when its first file comes
// up. Every fourth file (i % 4 == 3) is a .dat file of records; the rest are .txt files of text.
// Sizes are drawn from 1024 to 8192 bytes.
int small(const std::string &folder, int count)
{
    std::mt19937 gen(20000);
    std::uniform_int_distribution<int> size(1024, 8192);
    for (int i = 0; i < count; ++i) {
        const std::string dir = folder + "/d" + std::to_string(i / 200);
        if (i % 200 == 0)
            std::system(("mkdir -p '" + dir + "'").c_str());
        FILE *f = create(dir + "/f" + std::to_string(i) + (i % 4 == 3 ? ".dat" : ".txt"));
        const std::size_t bytes = std::size_t(size(gen));
        if (i % 4 == 3)
            writeRecords(f, bytes, gen);
        else
            writeText(f, bytes, gen);
        std::fclose(f);
    }
    return 0;
}

double seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// The same 64 KiB buffer is checksummed 1600 times and then encrypted in place 1600 times, so each
// pass encrypts the output of the pass before. The first timing includes one SetKey call; the last
// loop times SetKey alone.
int primitives()
{
    constexpr std::size_t kBlock = 65536;
    constexpr int kBlocks = 1600; // 100 MiB
    std::vector<std::uint8_t> data(kBlock + 16);
    std::mt19937 gen(1);
    for (auto &b : data)
        b = std::uint8_t(gen());
    const char key[] = "Orvo-Pacote";

    auto start = Clock::now();
    // Each checksum is folded into sink, and one bit of sink is printed at the end, so the
    // checksum loop's results are used.
    std::uint32_t sink = 0;
    for (int i = 0; i < kBlocks; ++i)
        sink ^= orvo::BlockCheck(data.data(), kBlock);
    const double checksum = seconds(start);

    orvo::TBlowFish cipher;
    start = Clock::now();
    // The length leaves out the string's terminating null.
    cipher.SetKey(reinterpret_cast<const std::uint8_t *>(key), sizeof key - 1);
    for (int i = 0; i < kBlocks; ++i)
        cipher.EncryptBuffer(data.data(), kBlock);
    const double encrypt = seconds(start);

    start = Clock::now();
    for (int i = 0; i < kBlocks; ++i)
        cipher.SetKey(reinterpret_cast<const std::uint8_t *>(key), sizeof key - 1);
    const double schedule = seconds(start);

    // Decimal megabytes: 65536 × 1600 bytes is about 104.9 MB.
    const double mb = double(kBlock) * kBlocks / 1e6;
    std::printf("block checksum:              %8.1f MB/s\n", mb / checksum);
    std::printf("Blowfish (key set once):     %8.1f MB/s\n", mb / encrypt);
    std::printf("key schedule alone:          %8.1f us (once per password; it was once per block)\n",
                schedule / kBlocks * 1e6);
    std::printf("(%u)\n", sink & 1);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // The first three modes need exactly two more arguments. An argument that is not a number
    // becomes 0 through strtoul or atoi. Any other call prints the usage and returns 2.
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "corpus" && argc == 4)
        return corpus(argv[2], std::strtoul(argv[3], nullptr, 10));
    if (mode == "bigfile" && argc == 4)
        return bigfile(argv[2], std::strtoul(argv[3], nullptr, 10));
    if (mode == "small" && argc == 4)
        return small(argv[2], std::atoi(argv[3]));
    if (mode == "primitives")
        return primitives();
    std::fprintf(stderr,
                 "usage: orvo_archive_bench corpus FOLDER MB | bigfile PATH MB | small FOLDER COUNT | primitives\n");
    return 2;
}
