# Looked up in path.

# Built-in names are compared exactly.
#### ECHO is not echo
ECHO hi
## stderr: ECHO: command not found
## status: 127

#### ECHO is looked up in PATH
## FILE bin/ECHO:
#!/bin/sh
echo upper "$@"
## END
/bin/chmod +x bin/ECHO
export PATH=bin:/bin
ECHO hi
## stdout: upper hi

#### Exit does not end the shell
Exit 3
echo $?
## stdout: 127
## stderr: Exit: command not found

#### unset PATH: not found
unset PATH
ls
## stderr: ls: command not found
## status: 127

#### unset PATH: built-ins still run
unset PATH
echo still
## stdout: still

#### an empty PATH
## env: PATH=
ls
## stderr: ls: command not found
## status: 127

#### PATH=:/bin runs /bin/ls
## env: PATH=:/bin
## file x.txt:
ls
## stdout: x.txt

# An empty entry is dropped: bash would search the working directory.
#### PATH=:/bin does not search the working directory (differs from bash)
## env: PATH=:/bin
## FILE prog:
#!/bin/sh
echo prog
## END
/bin/chmod +x prog
prog
## stderr: prog: command not found
## status: 127
## OK bash/dash stdout: prog
## OK bash/dash stderr:
## OK bash/dash status: 0

#### a directory with a trailing slash
## env: PATH=/bin/
## file x.txt:
ls
## stdout: x.txt

# Only a leading '.' or '/' makes a path.
#### bin/ls is looked up below PATH (differs from bash)
## env: PATH=/usr
## file x.txt:
bin/ls
## stdout: x.txt
## OK bash/dash stdout:
## OK bash stderr: bash: line 1: bin/ls: No such file or directory
## OK dash stderr: dash: 1: bin/ls: not found
## OK bash/dash status: 127

#### the first directory wins
## FILE a/prog:
#!/bin/sh
echo a
## END
## FILE b/prog:
#!/bin/sh
echo b
## END
/bin/chmod +x a/prog b/prog
export PATH=a:b
prog
## stdout: a

#### a file without the execute bit is passed over
## FILE a/prog:
#!/bin/sh
echo a
## END
## FILE b/prog:
#!/bin/sh
echo b
## END
/bin/chmod +x b/prog
export PATH=a:b
prog
## stdout: b

#### each line looks its programs up anew: one put in an earlier directory runs
## FILE b/prog:
#!/bin/sh
echo b
## END
/bin/chmod +x b/prog
export PATH=a:b
prog | prog
/bin/mkdir a
/bin/sed 's/b$/a/' b/prog > a/prog
/bin/chmod +x a/prog
prog | prog
## STDOUT:
b
a
## END
## OK dash STDOUT:
b
b
## END
## OK dash why: dash remembers where it found a program, until PATH changes

#### a change of PATH on the line counts for the programs after it
/bin/echo hi | cat | export PATH=/nowhere | cat
## stderr: cat: command not found
## status: 127
## OK bash/dash status: 0
## OK bash/dash stderr-n:
## OK bash/dash why: their export in a pipeline runs in a subshell

# Path names.

#### ./prog runs with its name as typed
## FILE prog:
#!/bin/sh
printf '%s' "$0"
printf '[%s]' "$@"
echo
## END
/bin/chmod +x prog
./prog a 'b c'
## stdout: ./prog[a][b c]

#### a missing ./prog: 127, as in bash
true
./prog
echo $?
## stdout: 127
## stderr: tindle: ./prog: No such file or directory

#### a missing ./prog as the last line
true
./prog
## stderr: tindle: ./prog: No such file or directory
## status: 127

#### a ./prog without the execute bit: 126
## FILE prog:
#!/bin/sh
printf '%s' "$0"
printf '[%s]' "$@"
echo
## END
./prog
echo $?
## stdout: 126
## stderr: tindle: ./prog: permission denied

#### a missing absolute path
/no/such/prog
## stderr: tindle: /no/such/prog: No such file or directory
## status: 127

#### a path through a file
## FILE prog:
#!/bin/sh
printf '%s' "$0"
printf '[%s]' "$@"
echo
## END
./prog/x
## stderr: tindle: ./prog/x: No such file or directory
## status: 127

#### a name led by '.' is a path (differs from bash)
.hidden
## stderr: tindle: .hidden: No such file or directory
## status: 127
## OK bash stderr: bash: line 1: .hidden: command not found
## OK dash stderr: dash: 1: .hidden: not found

# A directory passes the execute test and then cannot be run.
#### a directory
## file sub/.keep:
./sub
## stderr: tindle: ./sub: Permission denied
## status: 126

#### an executable text without #! (differs from bash)
## file script: echo hi
/bin/chmod +x script
./script
## stderr: tindle: ./script: Exec format error
## status: 126
## OK bash/dash stdout: hi
## OK bash/dash stderr:
## OK bash/dash status: 0

# See the environment sorted.

#### the process environment
## clear-env
## env: ZEBRA=z
## env: PATH=/usr/bin:/bin
## env: APPLE=a
/usr/bin/env
## STDOUT:
APPLE=a
PATH=/usr/bin:/bin
ZEBRA=z
## END

#### with exported variables
## clear-env
## env: ZEBRA=z
## env: PATH=/usr/bin:/bin
## env: APPLE=a
export MANGO=m BANANA=b
/usr/bin/env
## STDOUT:
APPLE=a
BANANA=b
MANGO=m
PATH=/usr/bin:/bin
ZEBRA=z
## END

#### after unset
## clear-env
## env: ZEBRA=z
## env: PATH=/usr/bin:/bin
## env: APPLE=a
unset APPLE
/usr/bin/env | cat
## STDOUT:
PATH=/usr/bin:/bin
ZEBRA=z
## END

# Status after a signal.
# 128 + N after signal N, as the shell's own status and as $?.

#### TERM: 143
sh -c 'kill -TERM $$'
## status: 143

#### KILL: 137
sh -c 'kill -KILL $$'
## status: 137

#### INT: 130
sh -c 'kill -INT $$'
## status: 130

#### QUIT: 131
sh -c 'ulimit -c 0; kill -QUIT $$'
## status: 131

#### TERM seen by $?
sh -c 'kill -TERM $$'
echo $?
## stdout: 143

#### KILL seen by $?
sh -c 'kill -KILL $$'
echo $?
## stdout: 137

#### INT seen by $?
sh -c 'kill -INT $$'
echo $?
## stdout: 130

#### QUIT seen by $?
sh -c 'ulimit -c 0; kill -QUIT $$'
echo $?
## stdout: 131

#### last in a pipeline
cat /dev/null | sh -c 'kill -KILL $$'
## status: 137

#### last in a pipeline, seen by $?
true | sh -c 'kill -INT $$'
echo $?
## stdout: 130

#### not last in a pipeline
sh -c 'kill -TERM $$' | cat
## status: 0

#### not last in a pipeline, seen by $?
sh -c 'kill -INT $$' | true
echo $?
## stdout: 0

#### the shell goes on
sh -c 'kill -KILL $$'
sh -c 'kill -INT $$'
echo on
## stdout: on
