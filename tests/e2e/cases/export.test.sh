# Listing.

#### declare -x lines in key order
## clear-env
## env: B=
## env: A=1
export
## STDOUT:
declare -x A="1"
declare -x B=""
## END

#### quotes in a value are not escaped (differs from bash)
## dir-marks
## clear-env
## env: Q=say "hi"
export
## stdout: declare -x Q="say "hi""
## OK bash STDOUT:
declare -x OLDPWD
declare -x PWD="@D"
declare -x Q="say \"hi\""
declare -x SHLVL="1"
## END
## OK dash STDOUT:
export PWD='@D'
export Q='say "hi"'
## END

#### export NAME lists NAME with an empty value (differs from bash)
## dir-marks
## clear-env
export A
export
## stdout: declare -x A=""
## OK bash STDOUT:
declare -x A
declare -x OLDPWD
declare -x PWD="@D"
declare -x SHLVL="1"
## END
## OK dash STDOUT:
export A
export PWD='@D'
## END

#### into a pipe
## clear-env
## env: A=1
export | /bin/cat
## stdout: declare -x A="1"

#### empty environment writes nothing
## clear-env
export
echo $?
## stdout: 0

# An empty argument passes the name test and makes an entry with an empty key.
#### an empty key sorts first (differs from bash)
## dir-marks
## clear-env
## env: B=1
export ''
export
## STDOUT:
declare -x =""
declare -x B="1"
## END
## OK bash STDOUT:
declare -x B="1"
declare -x OLDPWD
declare -x PWD="@D"
declare -x SHLVL="1"
## END
## OK dash stdout:
## OK bash stderr: bash: line 1: export: `': not a valid identifier
## OK dash stderr: dash: 1: export: : bad variable name
## OK dash status: 2

# Sets variables.

#### two at once
export A=1 B=2
echo $A $B $?
## stdout: 1 2 0

#### the value runs past a second '='
export A=b=c
echo $A
## stdout: b=c

#### an empty value
## env: A=old
export A=
echo "x$A"
## stdout: x

#### NAME alone empties an existing value (differs from bash)
## env: X=old
export X
echo x$X
## stdout: x
## OK bash/dash stdout: xold

#### replaces a value
## env: X=old
export X=new
echo $X
## stdout: new

#### underscore names (differs from bash, where $_ is special)
export _=1 a_1=x
echo $_ $a_1
## stdout: 1 x

#### a value with blanks from quotes
export A='x  y'
echo "$A"
## stdout: x  y

#### in a pipeline it still changes the shell (differs from bash)
export A=1 | cat
echo $A
## stdout: 1
## OK bash/dash STDOUT:

## END

#### in the middle of a line, seen by the next line only (differs from bash)
export A=1 | echo x$A
echo $A
## STDOUT:
x
1
## END
## OK bash/dash STDOUT:
x

## END

# Identifier messages on the commands output.
# The messages go to the command's output, where bash writes them to standard error.

#### a name led by a digit
export 1A=5
echo $?
## STDOUT:
bash: export: `1A': not a valid identifier
1
## END

#### a name without '='
export 1A
## stdout: bash: export: `1A': not a valid identifier
## status: 1

#### an empty name: the whole argument
export =5
## stdout: bash: export: `=5': not a valid identifier
## status: 1

#### the others are still set
export A-B=1 C=2
echo $C
## STDOUT:
bash: export: `A-B': not a valid identifier
2
## END

#### one message per bad name
export 1A 2B
## STDOUT:
bash: export: `1A': not a valid identifier
bash: export: `2B': not a valid identifier
## END
## status: 1

#### to a file, not the terminal
export 1A > f
## status: 1
## after f: bash: export: `1A': not a valid identifier

#### into a pipe
export 1A | wc -c
## stdout: 43

#### nothing is set
export 1A=5
env | grep -c 1A
## STDOUT:
bash: export: `1A': not a valid identifier
0
## END
## status: 1

# Programs see the changes.

#### an exported variable
export NEWV=hello
/usr/bin/env | grep NEWV
## stdout: NEWV=hello

#### an exported empty variable (differs from bash)
export NEWV
/usr/bin/env | grep NEWV
## stdout: NEWV=
## OK bash/dash stdout:
## OK bash/dash status: 1

#### a changed value
## env: X=old
export X=new
sh -c 'echo $X'
## stdout: new

#### an unset variable is gone
## env: GONE=1
unset GONE
/usr/bin/env | grep -c GONE
## stdout: 0
## status: 1

#### a later program of the same line sees an export
export B=1 | /usr/bin/env | grep ^B=
## stdout: B=1

#### a later program of the same line misses an unset
## env: A=1
unset A | /usr/bin/env | grep -c ^A=
## stdout: 0
## status: 1

#### unset PATH: a path still runs
unset PATH
/usr/bin/env | /usr/bin/grep -c PATH
## stdout: 0
## status: 1

#### every program sees the environment as the lines before it left it
export A=1
/usr/bin/env | grep ^A=
export A=2
/usr/bin/env | grep ^A=
/usr/bin/env | grep ^A=
unset A
/usr/bin/env | grep -c ^A=
export A=3 | /usr/bin/env | grep ^A=
## STDOUT:
A=1
A=2
A=2
0
A=3
## END
## OK bash/dash STDOUT:
A=1
A=2
A=2
0
## END
## OK bash/dash status: 1
## OK bash/dash why: their export in a pipeline runs in a subshell, which the next program does not see
