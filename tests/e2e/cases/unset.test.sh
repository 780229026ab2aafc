# Removes and refuses.
# As for export, a message goes to the command's output, unlike bash.

#### removes only that name
## env: A=1
## env: AB=2
unset A
echo x$A $AB
## stdout: x 2

#### an absent valid name is accepted silently
unset NOPE
echo $?
## stdout: 0

#### no argument
unset
echo $?
## stdout: 0

#### a bad name: the message has no line end
unset 1A
echo $?
## stdout: bash: unset: `1A': not a valid identifier1

#### the others are still removed
## env: A=1
## env: C=3
## env: D=4
unset A 1B C
echo $?
echo x$A$C$D
## STDOUT:
bash: unset: `1B': not a valid identifier1
x4
## END

# An entry is removed whatever its key looks like.
#### a present bad name is removed (differs from bash)
## env: 1A=x
unset 1A
echo $?
env | grep -c 1A
## STDOUT:
0
0
## END
## status: 1
## OK bash STDOUT:
0
1
## END
## OK dash stdout:
## OK dash stderr: dash: 1: unset: 1A: bad variable name
## OK bash status: 0
## OK dash status: 2

#### to a file, not the terminal
unset 1A > f
## status: 1
## after-n f: bash: unset: `1A': not a valid identifier

#### into a pipe
unset 1A | cat
## stdout-n: bash: unset: `1A': not a valid identifier

#### in a pipeline it still changes the shell (differs from bash)
## env: A=1
unset A | cat
echo x$A
## stdout: x
## OK bash/dash stdout: x1
