#pragma once

#include "engine/tdisease.h"

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace hs::synthetic {

// Generated syndrome tables with the shapes of the real knowledge rules: for
// tests that compare two scorers and for benchmarks at sizes the real table has
// not reached yet. Deterministic for a given seed.
struct SyndromeOptions
{
    int syndromes = 2000;
    int vocabulary = 3000; // symptom ids 1..vocabulary; low ids are more common
    uint64_t seed = 1;
    double defectRate = 0; // share of syndromes with a broken digit somewhere
    double inactiveRate = 0; // share with Id 0 or a too short SymIdStr
};

std::vector<TDisease> GenerateSyndromes(const SyndromeOptions &options);

struct ConsultationOptions
{
    int symptoms = 12; // codes before the sex and age codes
    double fromOneSyndrome = 0.6; // share of codes taken from one syndrome's rules
    double mainRate = 0; // chance that a main symptom is chosen
    int vocabulary = 3000;
};

struct Consultation
{
    std::vector<std::string> codes; // five-digit codes, sex and age codes included
    std::string mainId; // empty, or one id (not always padded)
    bool male = false;
};

Consultation GenerateConsultation(
    const std::vector<TDisease> &table, const ConsultationOptions &options, std::mt19937_64 &rng);

} // namespace hs::synthetic
