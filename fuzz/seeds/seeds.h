// Writers of seed corpora, run by hand with fuzz_seeds (see main.cpp).
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

// Writes the bytes to the path (a seed file).
void put(const std::filesystem::path& p, const std::vector<uint8_t>& bytes);

void write_fli_seeds(const std::filesystem::path& single_corpus, const std::filesystem::path& out);
void write_gif_seeds(const std::filesystem::path& out);
void write_flc_seeds(const std::filesystem::path& single_corpus, const std::filesystem::path& play_corpus);
