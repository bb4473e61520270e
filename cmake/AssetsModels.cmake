# Models and scenes authored by qfdata from recipes into the staged data02.
