# Endless writers end when the reader stops.

#### yes | head -1
yes | head -1
echo $?
## STDOUT:
y
0
## END

#### zeros through two cats
## escapes
cat /dev/zero | cat | head -c 5
## stdout-n: \0\0\0\0\0

#### many lines through a chain
yes | cat | cat | cat | head -n 3
## STDOUT:
y
y
y
## END

#### more than a pipe holds
cat /dev/zero | head -c 1000000 | wc -c
## stdout: 1000000

# The built-in reads nothing; the shell drops its end of the pipe after it.
#### into a built-in
yes | echo x
echo $?
## STDOUT:
x
0
## END

#### into an accepted exit
yes | exit 3
echo no
## status: 3

#### into a refused exit
yes | exit 1 2
echo $?
## stdout: 1
## stderr-n: tindle: exit too many arguments
