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
## differs: bash dash
## env: 1A=x
unset 1A
echo $?
env | grep -c 1A
## STDOUT:
0
0
## END
## status: 1

#### to a file, not the terminal
unset 1A > f
## status: 1
## after-n f: bash: unset: `1A': not a valid identifier

#### into a pipe
unset 1A | cat
## stdout-n: bash: unset: `1A': not a valid identifier

#### in a pipeline it still changes the shell (differs from bash)
## differs: bash dash
## env: A=1
unset A | cat
echo x$A
## stdout: x
