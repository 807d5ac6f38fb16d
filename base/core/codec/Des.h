#pragma once
// Single DES in ECB mode over whole 8-byte blocks, with the bit order this
// SDK has always used: bit 1 of a block or key is the least significant bit
// of its first byte (the standard numbers from the most significant one).
// Equivalently: reverse the bits of every byte of key and data, run standard
// DES, and reverse the bits of every result byte.
#include <array>
#include <cstddef>
#include <cstdint>

namespace tq {

class DesKeySchedule {
 public:
  explicit DesKeySchedule(const uint8_t key[8]);
  // Encrypts or decrypts `blockCount` blocks in place, each on its own.
  void Encrypt(uint8_t* data, size_t blockCount) const;
  void Decrypt(uint8_t* data, size_t blockCount) const;

 private:
  void Run(uint8_t* data, size_t blockCount, bool decrypt) const;
  std::array<uint64_t, 16> roundKeys_{};  // 48 bits each
};

}  // namespace tq
