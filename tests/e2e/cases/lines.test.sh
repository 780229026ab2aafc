# Quotes and blanks make the words.

#### quoted blank stays, runs of blanks are one
echo 'a b'  c
## stdout: a b c

#### single quote inside double quotes
echo "it's"
## stdout: it's

#### double quote inside single quotes
echo 'say "x"'
## stdout: say "x"

#### empty quotes inside a word vanish
echo a''b
## stdout: ab

#### adjacent stretches make one word
echo "a"'b'c
## stdout: abc

#### pairs match left to right
echo 'a"'b"c"
## stdout: a"bc

#### alternating quotes
echo '"'"'"
## stdout: "'

#### blanks inside quotes are not collapsed
echo "a   b"   c
## stdout: a   b c

#### leading and trailing blanks of a line
## escapes
   echo a  \x20
## stdout: a

#### an empty quoted word is an argument of its own
/bin/echo '' x
## stdout:  x

#### operators inside quotes are text
## escapes
echo "a|b>c" '<<'\x20
## stdout: a|b>c <<

# No escape character, unlike bash.
#### a backslash is an ordinary character (differs from bash)
echo a\ b
## stdout: a\ b
## OK bash/dash stdout: a b

#### a backslash does not hide a quote (differs from bash)
echo "a\"b"
echo no
## stderr: tindle: Quote is not closed
## status: 2
## OK bash/dash STDOUT:
a"b
no
## END
## OK bash/dash stderr:
## OK bash/dash status: 0

# Tabs are not blanks.

#### a tab does not split words (differs from bash)
## escapes
echo a\tb
## stdout: a\tb
## OK bash/dash stdout: a b

#### a tab after the name joins it (differs from bash)
## escapes
echo\thi
echo $?
## stdout: 127
## stderr: echo\thi: command not found
## OK bash/dash STDOUT:
hi
0
## END
## OK bash/dash stderr:

#### a tab before an operator stays in the word (differs from bash)
## escapes
echo a\t>f
## after f: a\t
## OK bash/dash after f: a

# Operators with or without blanks.

# The line's output belongs to its last command: cat writes what echo gave it.
#### no blanks: echo a>f|cat
echo a>f|cat
## after f: a

#### blanks everywhere
echo  a  >  f  |  cat
## after f: a

#### input and output glued to the words
## file in: data
cat<in>out
## after out: data

#### append glued
## file f: a
echo b>>f
## AFTER f:
a
b
## END

#### pipes glued
echo x|cat|cat
## stdout: x

#### operator next to quotes
echo "a">'f'
## after f: a

#### operator after a closing quote, no blank
echo 'a b'|cat
## stdout: a b

#### a pipe inside quotes stays in its word
echo 'a | b' | cat
## stdout: a | b

# One input and one output for the whole line.

#### output written in the first segment goes to the last command (differs from bash)
echo x > f | echo y
## after f: y
## OK bash/dash stdout: y
## OK bash/dash after f: x

#### output written at the end
echo a | cat > f
## after f: a

# bash gives in to the second cat and lets the first read the rest of the script.
#### input written last feeds the first command (differs from bash)
## file in: in
cat | cat < in
echo after
## STDOUT:
in
after
## END
## OK bash stdout: in

#### a line of only a redirection makes the file and runs nothing
> f
## after f:

#### a line of only a redirection keeps the status (differs from bash)
false
> f
echo $?
## stdout: 1
## after f:
## OK bash/dash stdout: 0

#### segments without words run nothing (differs from bash)
false
> f | > g
echo $?
## stdout: 1
## after f:
## after g:
## OK bash/dash stdout: 0

# Cutting the redirection takes the blank before it, so no empty segment is left.
#### a pipe before a redirection: echo is the last command (differs from bash)
echo a | > f
## after f: a
## OK bash/dash after f:

#### a redirection before a pipe: cat is the first command (differs from bash)
## file in: x
< in | cat
## stdout: x
## OK bash/dash stdout:

#### a wordless segment between two commands runs nothing
echo a | > f | cat
## after f:

# Variables expand outside single quotes.

#### $NAME
## env: HOME=/home/u
## env: USER=bob
echo $HOME
## stdout: /home/u

#### inside double quotes
## env: HOME=/home/u
## env: USER=bob
echo "$HOME"
## stdout: /home/u

#### '$X' is kept
## env: HOME=/home/u
## env: USER=bob
echo '$HOME'
## stdout: $HOME

#### after text
## env: HOME=/home/u
## env: USER=bob
echo a$USER
## stdout: abob

#### two in a row
## env: HOME=/home/u
## env: USER=bob
echo $HOME$USER
## stdout: /home/ubob

#### a double quote ends the key
## env: HOME=/home/u
## env: USER=bob
echo $USER"x"
## stdout: bobx

#### text after single-quoted text
## env: HOME=/home/u
## env: USER=bob
echo '$USER'$USER
## stdout: $USERbob

#### unknown name: empty
## env: HOME=/home/u
## env: USER=bob
echo x$NOPE
## stdout: x

# The key runs to a blank, a '$', a double quote or the end of the word.
#### $HOME/bin is the key HOME/bin (differs from bash)
## env: HOME=/home/u
## env: USER=bob
echo x$HOME/bin
## stdout: x
## OK bash/dash stdout: x/home/u/bin

#### $USER.txt is the key USER.txt (differs from bash)
## env: HOME=/home/u
## env: USER=bob
echo x$USER.txt
## stdout: x
## OK bash/dash stdout: xbob.txt

#### $NOPE-y is the key NOPE-y (differs from bash)
## env: HOME=/home/u
## env: USER=bob
echo x$NOPE-y
## stdout: x
## OK bash/dash stdout: x-y

#### a single quote belongs to the key (differs from bash)
## env: HOME=/home/u
## env: USER=bob
echo "'$USER'"
## stdout: '
## OK bash/dash stdout: 'bob'

#### $'HOME' is the key 'HOME' (differs from bash)
## env: HOME=/home/u
## env: USER=bob
echo x$'HOME'
## stdout: x
## OK bash stdout: xHOME
## OK dash stdout: x$HOME

#### $"HOME" keeps the $ (differs from bash)
## env: HOME=/home/u
## env: USER=bob
echo $"HOME"
## stdout: $HOME
## OK bash stdout: HOME

#### a name made only of punctuation can exist (differs from bash)
## env: HOME=/home/u
## env: USER=bob
## env: a.b=dot
echo $a.b
## stdout: dot
## OK bash/dash stdout: .b

#### a quoted stretch right after a name is part of the key (differs from bash)
## env: HOME=/home/u
## env: USER=bob
echo $USER'x'
## STDOUT:

## END
## OK bash/dash stdout: bobx

#### a $ after a name inside double quotes
## env: HOME=/home/u
## env: USER=bob
echo "$USER$"
## stdout: bob$

#### lone $
## env: HOME=/home/u
## env: USER=bob
echo $
## stdout: $

#### $ at the end of a word
## env: HOME=/home/u
## env: USER=bob
echo a$
## stdout: a$

#### $ before a blank
## env: HOME=/home/u
## env: USER=bob
echo $ x
## stdout: $ x

#### $ inside double quotes
## env: HOME=/home/u
## env: USER=bob
echo "$"
## stdout: $

#### $$ vanishes (differs from bash)
## dir-marks
## env: HOME=/home/u
## env: USER=bob
echo a$$b
## stdout: ab
## OK bash/dash stdout: a@$b

#### $$$ leaves one $ (differs from bash)
## dir-marks
## env: HOME=/home/u
## env: USER=bob
echo $$$
## stdout: $
## OK bash/dash stdout: @$$

#### $$HOME is the text HOME (differs from bash)
## dir-marks
## env: HOME=/home/u
## env: USER=bob
echo $$HOME
## stdout: HOME
## OK bash/dash stdout: @$HOME

# Status reference.

#### $? followed by text
false
echo $?x
## stdout: 1x

#### $? is one character: a quote after it ends nothing
echo "'$?'"
## stdout: '0'

#### $? before a name
## env: HOME=/home/u
echo $?$HOME
## stdout: 0/home/u

#### $? twice in a word
false
echo $?$?
## stdout: 11

#### $? inside double quotes
nosuch
echo "[$?]"
## stdout: [127]
## stderr: nosuch: command not found

#### '$?' is kept
false
echo '$?'
## stdout: $?

#### a command earlier on the same line does not change it
false
nosuch | echo $?
## stdout: 1
## stderr: nosuch: command not found

#### a program's status
sh -c 'exit 42'
echo $?
## stdout: 42

# Values are one word and never rescanned.

# bash splits the value into fields; tindle keeps it whole.
#### a value with blanks stays one word (differs from bash)
## env: X=a   b
echo $X
## stdout: a   b
## OK bash/dash stdout: a b

#### a program gets it as one argument (differs from bash)
## env: X=a   b
sh -c 'echo $#' zero $X
## stdout: 1
## OK bash/dash stdout: 2

#### a value with blanks as a command name is one word (differs from bash)
## env: X=echo hi
$X
## stderr: echo hi: command not found
## status: 127
## OK bash/dash stdout: hi
## OK bash/dash stderr:
## OK bash/dash status: 0

#### a $ in a value is not expanded again
## env: X=$USER
## env: USER=bob
echo $X
## stdout: $USER

#### a | in a value is text
## env: X=a | b
echo $X
## stdout: a | b

#### a > in a value makes no redirection
## env: X=> f
echo $X
## stdout: > f

# Quotes brought in by a value take part in the quote removal.
#### double quotes in a value are removed (differs from bash)
## env: X="a b"
echo $X
## stdout: a b
## OK bash/dash stdout: "a b"

#### a lone quote in a value is no syntax error
## env: Q=it's
echo $Q
## stdout: it's

#### a quote from a value is not closed by later text
## env: Q=it's
## env: USER=bob
echo $Q$USER
## stdout: it'sbob

#### a quote from a value makes later quotes text (differs from bash)
## env: Q=it's
echo $Q"x"
## stdout: it's"x"
## OK bash/dash stdout: it'sx

# Empty words and names.

#### an unset variable gives an empty argument, not none (differs from bash)
sh -c 'echo $#' zero $NOPE
## stdout: 1
## OK bash/dash stdout: 0

# An empty name joins each PATH directory with "/": a directory, which the lookup
# skips. bash runs nothing for an empty expansion.
#### an empty quoted name
## env: PATH=/bin
''
## stderr: : command not found
## status: 127

#### an empty expansion as the name (differs from bash)
## env: PATH=/bin
$NOPE
## stderr: : command not found
## status: 127
## OK bash/dash stderr:
## OK bash/dash status: 0

#### '' is not a blank line
## env: PATH=/bin
''
echo after
## stdout: after
## stderr: : command not found

#### blank line after a line that ran (differs from bash)
## escapes
echo a
  \x20
echo b
## stdout: a
## status: 2
## OK bash/dash STDOUT:
a
b
## END
## OK bash/dash status: 0

# Refused lines.

#### unclosed double quote around a single one
echo "it's
## stderr: tindle: Quote is not closed
## status: 2

#### a closed stretch then an open one
echo 'a"'"
## stderr: tindle: Quote is not closed
## status: 2

#### a quote at the end of a word
echo a'
## stderr: tindle: Quote is not closed
## status: 2

#### the quote message wins over the run message
echo >>> 'a
## stderr: tindle: Quote is not closed
## status: 2

#### three pipes give the message once
|||
## stderr: tindle: Pipe must be followed and preced by a command or redirection
## status: 2

#### a pipe run after a command
echo a ||| b
## stderr: tindle: Pipe must be followed and preced by a command or redirection
## status: 2

#### a quoted pipe is a command for the pipe rule
echo a | '|'
## stderr: |: command not found
## status: 127

#### a run without blanks
echo a>>>f
## stderr: tindle: too many > in a row
## status: 2

#### four >
echo a >>>> f
## stderr: tindle: too many > in a row
## status: 2

#### three < glued to a word
cat <<<x
## stderr: tindle: too many < in a row
## status: 2

#### runs inside quotes are text
echo '>>>' "<<<"
## stdout: >>> <<<

#### earlier output stays, nothing after runs
echo a
echo b >>> f
echo c
## stdout: a
## stderr: tindle: too many > in a row
## status: 2
