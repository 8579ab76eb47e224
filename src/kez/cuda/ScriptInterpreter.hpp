#pragma once

#include "kez/core/HostDevice.hpp"
#include "kez/cuda/ScriptDeviceTypes.hpp"

#include <cmath>
#include <cstdint>

// The stack machine that runs a compiled script event. Plain functions over plain arrays, so that
// the GPU pricer's kernel runs this very code on the device.

namespace kez {

namespace script_code {
enum Opcode : std::int32_t {
    Add = 0, AddConst = 1, Sub = 2, SubConstRight = 3, SubConstLeft = 4, Mult = 5, MultConst = 6,
    Div = 7, DivConstRight = 8, DivConstLeft = 9, Pow = 10, PowConstRight = 11, PowConstLeft = 12,
    Max = 13, MaxConst = 14, Min = 15, MinConst = 16, Spot = 17, Var = 18, Const = 19, Assign = 20,
    AssignConst = 21, Pays = 22, PaysConst = 23, If = 24, IfElse = 25, Equal = 26, Sup = 27,
    SupEqual = 28, And = 29, Or = 30, Smooth = 31, Sqrt = 32, Log = 33, Not = 34, Uminus = 35,
    True = 36, False = 37
};

// Entries of the value and flag stacks; frames: one per running THEN part of an IF with ELSE, plus
// the event's own.
constexpr int kStackSize = 64;
constexpr int kFrames = 65;
} // namespace script_code

// Runs one event's instruction stream against its record. When record is not null, the variables
// are copied into it after the event. Returns the most frames that were in use at once.
KEZ_HOST_DEVICE inline int runScriptEvent(const std::int32_t* code, std::uint32_t codeSize,
                                          const double* constants, double* variables,
                                          std::uint32_t variableCount, const EventState& state,
                                          double* record) {
    using namespace script_code;
    struct Frame {
        std::uint32_t pc;
        std::uint32_t end;
    };
    // A THEN part starts and ends at a statement boundary, where both stacks are empty, so the
    // frames share one pair of stacks.
    double x[kStackSize];
    bool f[kStackSize];
    Frame frames[kFrames];
    int top = -1;
    int flagTop = -1;
    int frameCount = 0;
    int mostFrames = 1;

    std::uint32_t pc = 0;
    std::uint32_t end = codeSize;
    for (;;) {
        while (pc < end) {
            switch (code[pc]) {
            case Add: x[top - 1] = x[top - 1] + x[top]; --top; pc += 1; break;
            case AddConst: x[top] = constants[code[pc + 1]] + x[top]; pc += 2; break;
            case Sub: x[top - 1] = x[top - 1] - x[top]; --top; pc += 1; break;
            case SubConstRight: x[top] = x[top] - constants[code[pc + 1]]; pc += 2; break;
            case SubConstLeft: x[top] = constants[code[pc + 1]] - x[top]; pc += 2; break;
            case Mult: x[top - 1] = x[top - 1] * x[top]; --top; pc += 1; break;
            case MultConst: x[top] = constants[code[pc + 1]] * x[top]; pc += 2; break;
            case Div: x[top - 1] = x[top - 1] / x[top]; --top; pc += 1; break;
            case DivConstRight: x[top] = x[top] / constants[code[pc + 1]]; pc += 2; break;
            case DivConstLeft: x[top] = constants[code[pc + 1]] / x[top]; pc += 2; break;
            case Pow: x[top - 1] = std::pow(x[top - 1], x[top]); --top; pc += 1; break;
            case PowConstRight: x[top] = std::pow(x[top], constants[code[pc + 1]]); pc += 2; break;
            case PowConstLeft: x[top] = std::pow(constants[code[pc + 1]], x[top]); pc += 2; break;
            // Ties and NaN keep the running value below, as MAX and MIN do in the tree.
            case Max: if (x[top] > x[top - 1]) x[top - 1] = x[top]; --top; pc += 1; break;
            case MaxConst: if (constants[code[pc + 1]] > x[top]) x[top] = constants[code[pc + 1]]; pc += 2; break;
            case Min: if (x[top - 1] > x[top]) x[top - 1] = x[top]; --top; pc += 1; break;
            case MinConst: if (x[top] > constants[code[pc + 1]]) x[top] = constants[code[pc + 1]]; pc += 2; break;
            case Spot: x[++top] = state.spot; pc += 1; break;
            case Var: x[++top] = variables[code[pc + 1]]; pc += 2; break;
            case Const: x[++top] = constants[code[pc + 1]]; pc += 2; break;
            case Assign: variables[code[pc + 1]] = x[top--]; pc += 2; break;
            case AssignConst: variables[code[pc + 2]] = constants[code[pc + 1]]; pc += 3; break;
            case Pays: variables[code[pc + 1]] += x[top--] * state.discount; pc += 2; break;
            case PaysConst: variables[code[pc + 2]] += constants[code[pc + 1]] * state.discount; pc += 3; break;
            case If:
                pc = f[flagTop--] ? pc + 2 : static_cast<std::uint32_t>(code[pc + 1]);
                break;
            case IfElse: {
                const std::uint32_t elseAt = static_cast<std::uint32_t>(code[pc + 1]);
                const std::uint32_t after = static_cast<std::uint32_t>(code[pc + 2]);
                if (!f[flagTop--]) {
                    pc = elseAt;
                    break;
                }
                frames[frameCount++] = Frame{after, end};
                if (frameCount + 1 > mostFrames)
                    mostFrames = frameCount + 1;
                pc += 3;
                end = elseAt;
                break;
            }
            case Equal: f[++flagTop] = x[top--] == 0.0; pc += 1; break;
            case Sup: f[++flagTop] = x[top--] > 0.0; pc += 1; break;
            case SupEqual: f[++flagTop] = x[top--] >= 0.0; pc += 1; break;
            case And: f[flagTop - 1] = f[flagTop - 1] && f[flagTop]; --flagTop; pc += 1; break;
            case Or: f[flagTop - 1] = f[flagTop - 1] || f[flagTop]; --flagTop; pc += 1; break;
            case Smooth: {
                const double h = x[top] * 0.5;
                const double below = x[top - 1];
                const double above = x[top - 2];
                const double v = x[top - 3];
                top -= 3;
                if (v < -h)
                    x[top] = below;
                else if (v > h)
                    x[top] = above;
                else
                    x[top] = below + (above - below) * 0.5 / h * (h + v);
                pc += 1;
                break;
            }
            case Sqrt: x[top] = static_cast<double>(std::sqrt(static_cast<float>(x[top]))); pc += 1; break;
            case Log: x[top] = std::log(x[top]); pc += 1; break;
            case Not: f[flagTop] = !f[flagTop]; pc += 1; break;
            case Uminus: x[top] = -x[top]; pc += 1; break;
            case True: f[++flagTop] = true; pc += 1; break;
            case False: f[++flagTop] = false; pc += 1; break;
            default: pc = end; break; // not emitted by the compiler
            }
        }
        if (frameCount == 0)
            break;
        const Frame resumed = frames[--frameCount];
        pc = resumed.pc;
        end = resumed.end;
    }
    if (record)
        for (std::uint32_t j = 0; j < variableCount; ++j)
            record[j] = variables[j];
    return mostFrames;
}

} // namespace kez
