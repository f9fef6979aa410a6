#!/usr/bin/env python3
"""Runs the program's static constructors at build time.

    eval_ctors.py WASM_CTOR_EVAL SITE/ProductDemo.wasm SITE/ProductDemo.js [FEATURE ...]

FEATURE: the WebAssembly features that the program uses, as Binaryen names them
(--enable-exception-handling ...).

The constructors (the class registry that the layouts are read against, among them) touch
nothing but the program's own memory, so Binaryen's wasm-ctor-eval can run them once here and
store the memory they leave: the page then starts without running them (about a millisecond of
Chromium's start, with the lazy compilation of the code they run). Emscripten 3.1.6 refuses its
own EVAL_CTORS with Asyncify, which cannot matter to them: nothing sleeps in a constructor.

Only a whole evaluation is kept. The script's call of the constructors then goes, and with it
the export that wasm-ctor-eval took out; where the evaluation stops short (a constructor that
calls into the page), both files stay as Emscripten wrote them.
"""
import os
import re
import subprocess
import sys

# How Emscripten's script queues the constructors' export before main.
CALL = re.compile(r'addOnInit\(Module\["asm"\]\["(\w+)"\]\);')


def main(argv):
    if len(argv) < 4:
        sys.stderr.write("usage: eval_ctors.py WASM_CTOR_EVAL WASM JS [FEATURE ...]\n")
        return 2
    tool, wasm, js = argv[1:4]
    features = argv[4:]
    with open(js, encoding="utf-8") as f:
        script = f.read()
    calls = CALL.findall(script)
    if not calls:
        print("eval_ctors: the program has no constructors to run")
        return 0
    if len(calls) != 1:
        sys.stderr.write(f"eval_ctors: {js} queues {len(calls)} constructor exports, expected one\n")
        return 1
    name = calls[0]
    evaluated = wasm + ".ctors"
    result = subprocess.run([tool, wasm, f"--ctors={name}", *features, "-o", evaluated],
                            capture_output=True, text=True)
    said = result.stdout + result.stderr
    if result.returncode != 0 or f"...success on {name}." not in said:
        if os.path.exists(evaluated):
            os.remove(evaluated)
        print(f"eval_ctors: the constructors run in the page (wasm-ctor-eval: {said.strip()})")
        return 0
    os.replace(evaluated, wasm)
    with open(js, "w", encoding="utf-8") as f:
        f.write(CALL.sub("", script, count=1))
    print("eval_ctors: the constructors ran at build time")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
